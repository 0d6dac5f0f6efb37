// Files of the earlier layout (one SQL table per logical table), as the
// release before wrote them: upgraded with everything in them after a copy
// is kept beside them. And files this program must not use, refused with
// nothing written: a newer layout, a damaged schema, a damaged old file.
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/upgrade.h"
#include "support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using testsupport::tableRows;
using Rows = QList<QStringList>;

namespace {

// The shipped earlier-layout file; init copies it for each test, so the fixture itself is never
// opened or changed.
const QString kFixture = QStringLiteral(TARVIX_DB_FIXTURES "/old-layout.mdb");

// An absent or unreadable file reads as a marker instead of as empty bytes, so it does not compare
// equal to an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Statements run on a file through a connection of the test's own.
void runOn(const QString &path, const QStringList &statements)
{
    {
        // A named connection of its own keeps these statements off any connection the program
        // holds; the inner scope destroys the handle before removeDatabase, which Qt requires.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        for (const QString &statement : statements)
            QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// The upgraded file's catalog and rows as they are stored, "Extra" left out.
Rows storedContents(const QString &path)
{
    Rows contents;
    {
        // The same separate-connection pattern as runOn; a file that will not open yields a
        // one-row marker, so any comparison against it fails.
        QSqlDatabase stored = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored"));
        stored.setDatabaseName(path);
        if (!stored.open())
            return {{"cannot open"}};
        // Catalog rows first, then every row of those tables in table and sequence order, all in
        // one flat list; leaving "Extra" out lets a file with an added table compare equal to one
        // upgraded without it.
        for (const char *sql : {"SELECT id, name, name_key, columns, index_name, index_column FROM tarvix_tables "
                                "WHERE name <> 'Extra' ORDER BY id",
                                "SELECT * FROM tarvix_rows WHERE table_id IN (SELECT id FROM tarvix_tables "
                                "WHERE name <> 'Extra') ORDER BY table_id, seq"}) {
            QSqlQuery query(stored);
            query.exec(QString::fromLatin1(sql));
            while (query.next()) {
                QStringList row;
                // NULL is spelled "<null>" so it stays distinct from an empty string in the
                // comparison.
                for (int column = 0; column < query.record().count(); ++column)
                    row << (query.isNull(column) ? QStringLiteral("<null>") : query.value(column).toString());
                contents << row;
            }
        }
        stored.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stored"));
    return contents;
}

// Names of the non-system tables, in the order the database reports them.
QStringList logicalTables(db::Database &database)
{
    QStringList names;
    for (int position = 0; position < database.tableCount(); ++position)
        if (!database.tableAt(position).system)
            names << database.tableAt(position).name;
    return names;
}

} // namespace

// Each test gets a fresh fixture folder holding a writable copy of the earlier-layout file, and
// cleanup closes every connection before that folder goes.
class UpgradeTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::AppFixture> fx;
    QString file;

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<testsupport::AppFixture>();
        // The file name the program's own callers use, so the copy and work file names the tests
        // check are the real ones.
        file = fx->path("TarvixRemote.mdb");
        QVERIFY(QFile::copy(kFixture, file));
        // Made writable for the owner whatever permissions the fixture carries, so an upgrade is
        // able to rewrite it.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    }
    void cleanup()
    {
        // Connections are closed before the fixture is reset, so no open handle still points into
        // the folder being removed.
        db::Database::closeAll();
        fx.reset();
    }

    void earlierFileUpgradesWithEverythingInIt()
    {
        // Bytes taken before the open that upgrades, so the kept copy can be checked byte for
        // byte.
        const QByteArray original = readAll(file);
        auto database = db::Database::open(file);
        QCOMPARE(readAll(file + db::kBeforeUpgradeSuffix), original);
        QVERIFY(!QFile::exists(file + ".upgrading"));

        // The names include quotes and a semicolon, two Cyrillic names that differ only in case,
        // and one that looks like a settings table name; each should come through as its own three
        // tables after "Main".
        const QStringList buildings{"Oak Court", "Elm \"Row\"; DROP TABLE Main;--", "Дом", "дом", "Settings:Elm",
                                    "Pine", "Gone"};
        QStringList expected{"Main"};
        for (const QString &building : buildings)
            expected << building << db::settingsTableName(building) << db::specialCodesTableName(building);
        QCOMPARE(logicalTables(*database), expected);

        const QString null = QStringLiteral("<null>");
        const QStringList live{"1 Main St", "555-0100", "3", "Pat", "555-0199"};
        // Row 1 is the placeholder; Oak Court keeps its own unit count "4"; ids 3 to 6 are
        // buildings[1..4] with the shared values; Pine is row 7 marked deleted; "Gone" has tables
        // but no Main row.
        Rows main{{"1", "Add Location", "Click Add Location to enter your first building", null, null, null, null},
                  QStringList{"2", "Oak Court", "1 Main St", "555-0100", "4", "Pat", "555-0199"}};
        for (int i = 1; i <= 4; ++i)
            main << QStringList{QString::number(i + 2), buildings[i]} + live;
        main << QStringList{"7", "Pine", "deleted", "deleted", "deleted", "deleted", "deleted"};
        QCOMPARE(tableRows(file, "Main"), main);
        // Id 3 is absent and Di Fox's room is NULL: gaps in ids and nulls survive the upgrade.
        QCOMPARE(tableRows(file, "Oak Court"), (Rows{{"1", "Ada Lee", "101", "555-0101", "1111"},
                                                     {"2", "Bo Kim", "102", "555-0102", "2222"},
                                                     {"4", "Di Fox", null, "555-0104", "4444"}}));
        const Rows settings = tableRows(file, "Settings:Oak Court");
        QCOMPARE(settings.size(), 11);
        QCOMPARE(settings[1], (QStringList{"2", "09", "000", "000", "000", "000"}));
        QCOMPARE(settings[7], (QStringList{"8", "123456", null, null, null, null}));
        QCOMPARE(tableRows(file, "SpecialCodes:Oak Court")[0], (QStringList{"1", "4321"}));
        // Every building but Oak Court holds the placeholder row, 11 settings rows and 6
        // special-code rows.
        for (const QString &building : buildings.mid(1)) {
            QCOMPARE(tableRows(file, building),
                     (Rows{{"1", "click on Clear", "button", "to start entering names", "below"}}));
            QCOMPARE(tableRows(file, db::settingsTableName(building)).size(), 11);
            QCOMPARE(tableRows(file, db::specialCodesTableName(building)).size(), 6);
        }

        // The file holds the fixed schema alone, and works on as any new one.
        {
            // The table count in sqlite_master equals the fixed schema's, so none of the old
            // per-table SQL tables remain.
            QSqlQuery tables = database->exec("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
            QVERIFY(tables.next());
            QCOMPARE(tables.value(0).toInt(), db::schemaTables().size());
        }
        auto rows = database->openRecordset(db::kMainTable);
        // Adding a building after the upgrade also creates its settings table with 11 rows.
        QCOMPARE(buildings::addBuilding(*database, *rows, {"Birch", "2 St", "555", "3", "Lee", "555"}).outcome,
                 buildings::AddOutcome::Added);
        QCOMPARE(tableRows(file, "Settings:Birch").size(), 11);
        // A name that matches an upgraded one except in case is refused with DbError.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 buildings::addBuilding(*database, *rows, {"OAK COURT", "2 St", "555", "3", "Lee", "555"}));

        // Opened again: nothing more to do, and no second copy.
        database.reset();
        db::Database::closeAll();
        // After every connection is closed, Main still shows the added Birch row.
        QCOMPARE(tableRows(file, "Main").size(), main.size() + 1);
        // Exactly the file and one copy: neither a work file nor a second copy.
        QCOMPARE(QDir(fx->folder()).entryList({"TarvixRemote.mdb*"}, QDir::Files),
                 (QStringList{"TarvixRemote.mdb", "TarvixRemote.mdb.before-upgrade"}));
    }

    // A table or index the earlier release did not write itself is read as
    // the engine reads its statement, however much it looks like one of
    // the release's own: columns, their order, the index's first column.
    void tablesOfOtherMakersAreReadAsTheEngineReadsThem_data()
    {
        QTest::addColumn<QStringList>("statements"); // run on the earlier-layout file
        QTest::addColumn<QStringList>("columns");
        // The first column the index must report; empty when the table has no index.
        QTest::addColumn<QString>("indexColumn");
        QTest::newRow("a column of another type")
            << QStringList{"CREATE TABLE \"Extra\" (\"__order\" INTEGER PRIMARY KEY, \"A\" TEXT, \"B\" INTEGER)"}
            << QStringList{"A", "B"} << "";
        // Lower-case unquoted names and a column with no declared type.
        QTest::newRow("no order column, names unquoted")
            << QStringList{"CREATE TABLE Extra (a TEXT, b)"} << QStringList{"a", "b"} << "";
        // The default's text looks like a second column definition but must not be read as one.
        QTest::newRow("a quoted name inside a default")
            << QStringList{"CREATE TABLE \"Extra\" (\"__order\" INTEGER PRIMARY KEY, \"A\" TEXT DEFAULT '\"B\" TEXT')"}
            << QStringList{"A"} << "";
        // An index over two columns reports its first column, B.
        QTest::newRow("an index on two columns")
            << QStringList{"CREATE TABLE \"Extra\" (\"__order\" INTEGER PRIMARY KEY, \"A\" TEXT, \"B\" TEXT)",
                           "CREATE INDEX \"Extra (index B)\" ON \"Extra\" (\"B\", \"A\")"}
            << QStringList{"A", "B"} << "B";
        QTest::newRow("an index in the release's own words")
            << QStringList{"CREATE TABLE \"Extra\" (\"__order\" INTEGER PRIMARY KEY, \"A\" TEXT, \"B\" TEXT)",
                           "CREATE INDEX \"Extra (index B)\" ON \"Extra\" (\"B\")"}
            << QStringList{"A", "B"} << "B";
    }
    void tablesOfOtherMakersAreReadAsTheEngineReadsThem()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, columns);
        QFETCH(QString, indexColumn);
        const QString names = columns.join(", ");
        // Two inserts fill every listed column, first with 'x' and then with 'y'; for A and B the
        // first is "INSERT INTO Extra (A, B) VALUES ('x', 'x')", the trailing ", " removed by
        // chopped(2).
        runOn(file, statements + QStringList{QStringLiteral("INSERT INTO Extra (%1) VALUES (%2)")
                                                 .arg(names, QStringLiteral("'x', ").repeated(columns.size()).chopped(2)),
                                             QStringLiteral("INSERT INTO Extra (%1) VALUES (%2)")
                                                 .arg(names, QStringLiteral("'y', ").repeated(columns.size()).chopped(2))});
        auto database = db::Database::open(file);
        const std::optional<db::TableDef> extra = database->definition(QStringLiteral("Extra"));
        QVERIFY(extra);
        QCOMPARE(extra->columns, columns);
        QCOMPARE(extra->indexColumn, indexColumn);
        QCOMPARE(tableRows(file, "Extra"), (Rows{QStringList(columns.size(), "x"), QStringList(columns.size(), "y")}));
        // The fixture's own tables are still upgraded alongside the added one.
        QCOMPARE(tableRows(file, "Oak Court").size(), 3);
    }

    // A file whose pages are not read here (a write-ahead log), or a row
    // holding what such a table cannot (a number under a text column, put
    // there behind the engine's back), is read through the engine instead:
    // the same upgrade, the odd value as the engine spells it.
    void readsOtherThanThePagesGiveTheSameUpgrade_data()
    {
        QTest::addColumn<QStringList>("statements"); // run on the earlier-layout file
        QTest::addColumn<Rows>("extra");              // "Extra" after the upgrade
        // An empty Rows means there is no "Extra" table to check.
        QTest::newRow("a write-ahead log") << QStringList{"PRAGMA journal_mode = WAL"} << Rows{};
        // The INTEGER table is filled, then its stored statement is rewritten to declare TEXT, so
        // the rows hold an integer and a real under a text column.
        QTest::newRow("a number where text is kept")
            << QStringList{"CREATE TABLE \"Extra\" (\"__order\" INTEGER PRIMARY KEY, \"A\" INTEGER)",
                           "INSERT INTO \"Extra\" (\"A\") VALUES (42), (4.5), ('text')", "PRAGMA writable_schema = ON",
                           "UPDATE sqlite_master SET sql = 'CREATE TABLE \"Extra\" (\"__order\" INTEGER PRIMARY KEY, "
                           "\"A\" TEXT)' WHERE name = 'Extra'"}
            << Rows{{"42"}, {"4.5"}, {"text"}};
    }
    void readsOtherThanThePagesGiveTheSameUpgrade()
    {
        QFETCH(QStringList, statements);
        QFETCH(Rows, extra);
        // A second copy upgraded with no changes is the reference the altered file must match.
        const QString plain = fx->path("plain.mdb");
        QVERIFY(QFile::copy(kFixture, plain));
        QVERIFY(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
        db::upgradeEarlierLayout(plain);
        runOn(file, statements);
        const QByteArray before = readAll(file);
        // The returned handle is dropped at once; closeAll then releases the file for reading.
        db::Database::open(file);
        db::Database::closeAll();
        QCOMPARE(readAll(file + db::kBeforeUpgradeSuffix), before);
        QCOMPARE(storedContents(file), storedContents(plain));
        // Guards against both sides being empty, which would compare equal too.
        QVERIFY(storedContents(file).size() > 100);
        if (!extra.isEmpty())
            QCOMPARE(tableRows(file, "Extra"), extra);
    }

    // One page the engine cannot read either: the file is refused, and it
    // alone is left, byte for byte.
    void aDamagedPageIsRefusedUntouched()
    {
        QString leaf;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            probe.setDatabaseName(file);
            QVERIFY(probe.open());
            QSqlQuery page(probe);
            // The dbstat table gives the page numbers holding Oak Court; the first one returned is
            // taken.
            QVERIFY(page.exec("SELECT pageno FROM dbstat WHERE name = 'Oak Court'") && page.next());
            leaf = page.value(0).toString();
            probe.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        QByteArray bytes = readAll(file);
        // Page numbers start at 1 and the offset takes 1024-byte pages; a b-tree page's first byte
        // is its kind, and 7 is none of SQLite's page kinds.
        bytes[(leaf.toInt() - 1) * 1024] = 7; // no kind of page
        {
            QFile damaged(file);
            // WriteOnly truncates, so the file becomes exactly the damaged bytes.
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            QCOMPARE(damaged.write(bytes), bytes.size());
        }
        QString told;
        try {
            db::Database::open(file);
            QFAIL("the damaged file was used");
        } catch (const db::FileRefused &refused) {
            told = refused.message();
        }
        db::Database::closeAll();
        QVERIFY2(told.startsWith("The database could not be brought to this version's layout"), qPrintable(told));
        QVERIFY2(told.endsWith("It was left unchanged."), qPrintable(told));
        QCOMPARE(readAll(file), bytes);
        // No copy and no work file may be left behind by the refusal.
        QCOMPARE(QDir(fx->folder()).entryList({"TarvixRemote.mdb*"}, QDir::Files), QStringList{"TarvixRemote.mdb"});
    }

    // An upgrade cut off earlier left its work file and copy: both are
    // replaced, not taken for finished work; a different copy already there is kept.
    void leftoversOfAnEarlierAttemptAreNotTrusted()
    {
        // The first 4096 bytes, standing as a work file an interrupted upgrade left.
        const QByteArray half = readAll(file).left(4096);
        QFile part(file + ".upgrading");
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(half);
        part.close();
        // A copy whose contents differ from the current file, which must be kept.
        QFile other(file + db::kBeforeUpgradeSuffix);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("an older copy");
        other.close();
        const QByteArray original = readAll(file);
        // Reading Oak Court opens the file, and so upgrades it, despite the leftovers.
        QCOMPARE(tableRows(file, "Oak Court").size(), 3);
        QVERIFY(!QFile::exists(file + ".upgrading"));
        QCOMPARE(readAll(file + db::kBeforeUpgradeSuffix), QByteArray("an older copy"));
        // The new copy goes to the next free name, the suffix plus ".2".
        QCOMPARE(readAll(file + db::kBeforeUpgradeSuffix + ".2"), original);
    }

    // The upgrade tells of every table copied and checked, in order, up to
    // its total; a Cancel at any step leaves the file, and only the file, as
    // it was, and the next open upgrades it whole.
    void progressIsToldAndCancelUndoesEverything_data()
    {
        // -1 means the step whose done equals the total, that is, the last one.
        QTest::addColumn<int>("stopAt"); // the step whose answer is Cancel; 0: none
        QTest::newRow("no cancel") << 0;
        QTest::newRow("cancel at the first table") << 1;
        QTest::newRow("cancel while checking the last") << -1;
    }
    void progressIsToldAndCancelUndoesEverything()
    {
        QFETCH(int, stopAt);
        const QByteArray original = readAll(file);
        QList<qint64> steps;
        qint64 total = 0;
        bool untold = false;
        // Records each step's count and the total, notes any step given without a description, and
        // returns false to cancel.
        db::setUpgradeProgress([&](qint64 done, qint64 of, const QString &what) {
            steps << done;
            total = of;
            untold |= what.isEmpty();
            // With stopAt 1 the answer is false when done is 1; with -1 it is false when done
            // equals of.
            return stopAt == 0 || done != (stopAt > 0 ? stopAt : of);
        });
        // Clears the callback even when a failed check returns from the test early.
        const auto forget = qScopeGuard([] { db::setUpgradeProgress({}); });
        if (stopAt != 0) {
            QVERIFY_THROWS_EXCEPTION(db::Cancelled, db::Database::open(file));
            QCOMPARE(readAll(file), original);
            QCOMPARE(QDir(fx->folder()).entryList({"TarvixRemote.mdb*"}, QDir::Files), QStringList{"TarvixRemote.mdb"});
            // Cleared before the next open, so that upgrade runs to the end without a Cancel.
            db::setUpgradeProgress({});
        }
        // Reading opens the file again, and after a Cancel this is the upgrade that runs whole.
        QCOMPARE(tableRows(file, "Oak Court").size(), 3);
        if (stopAt == 0) {
            QVERIFY(total > 0);
            QVERIFY(!untold);
            // One call per step, numbered 1 through the total with none skipped or repeated.
            QCOMPARE(steps.size(), total);
            for (qsizetype i = 0; i < steps.size(); ++i)
                QCOMPARE(steps[i], i + 1);
        }
    }

    void filesNotToUseAreRefusedUntouched_data()
    {
        QTest::addColumn<QStringList>("statements"); // run on a new file of the current layout
        QTest::addColumn<bool>("earlier");           // on the earlier-layout file instead
        // An empty message expects the refusal as a plain DbError, which leaves told empty.
        QTest::addColumn<QString>("message");         // how what the person is told starts; empty: the usual refusal
        // The version is raised to 3 and an unknown table added; the message names both layouts.
        QTest::newRow("newer layout") << QStringList{"UPDATE tarvix_schema SET version = 3",
                                                     "CREATE TABLE tarvix_notes (note TEXT)"}
                                      << false
                                      << "This database was made by a newer version of the program (layout 3; "
                                         "this version knows layout 2). It was left unchanged.";
        QTest::newRow("no version row") << QStringList{"DELETE FROM tarvix_schema"} << false << "";
        QTest::newRow("catalog without its row table") << QStringList{"DROP TABLE tarvix_rows"} << false << "";
        // The catalog is rebuilt with each row copied again under id + 1000, so every table name
        // appears twice.
        QTest::newRow("catalog naming a table twice")
            << QStringList{"ALTER TABLE tarvix_tables RENAME TO kept",
                           "CREATE TABLE tarvix_tables (id INTEGER PRIMARY KEY, name TEXT, name_key TEXT, columns TEXT, "
                           "index_name TEXT, index_column TEXT)",
                           "INSERT INTO tarvix_tables SELECT * FROM kept", "INSERT INTO tarvix_tables SELECT id + 1000, "
                           "name, name_key, columns, index_name, index_column FROM kept", "DROP TABLE kept"}
            << false << "";
        // The column list holds numbers instead of names.
        QTest::newRow("damaged column list")
            << QStringList{"UPDATE tarvix_tables SET columns = '[1, 2]'"} << false << "";
        // An earlier-layout table of 17 columns, refused with the upgrade's own message.
        QTest::newRow("earlier layout, a table wider than the layout holds")
            << QStringList{"CREATE TABLE \"Wide\" (a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q)"} << true
            << "The database could not be brought to this version's layout";
    }
    void filesNotToUseAreRefusedUntouched()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, earlier);
        QFETCH(QString, message);
        if (!earlier) {
            QFile::remove(file);
            // A current-layout file with one building stands in for the earlier fixture; closing
            // afterwards frees it for runOn.
            db::createBuildingDatabase(file);
            app::session().DatabasePath = file;
            fx->addBuilding("Oak Court");
            db::Database::closeAll();
        }
        runOn(file, statements);
        const QByteArray before = readAll(file);
        QString told;
        try {
            // Either a FileRefused with its message or a plain DbError counts as a refusal; any
            // other outcome fails.
            db::openBuildingData(file, db::kMainTable);
            QFAIL("the file was used");
        } catch (const db::FileRefused &refused) {
            told = refused.message();
        } catch (const db::DbError &) {
        }
        db::Database::closeAll();
        QVERIFY2(message.isEmpty() ? told.isEmpty() : told.startsWith(message), qPrintable(told));
        // The refused file must be byte for byte what it was before the open.
        QCOMPARE(readAll(file), before);
        QCOMPARE(QDir(fx->folder()).entryList({"TarvixRemote.mdb*"}, QDir::Files), QStringList{"TarvixRemote.mdb"});
    }
};

// Runs the tests with a QCoreApplication, no GUI.
QTEST_GUILESS_MAIN(UpgradeTest)
#include "tst_upgrade.moc"
