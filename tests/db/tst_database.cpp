// The building database on a real SQLite file: names made from user text,
// all-or-nothing building creation, one case-blind namespace of names, order
// of addition, the fixed schema, and files that are not usable building
// databases.
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "db/tablewalk.h"
#include "support/appfixture.h"
#include "support/testserver.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>

using testsupport::tableRows;

class DatabaseTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::AppFixture> fx;
    QString file;

    QStringList tableNames()
    {
        auto database = db::Database::open(file);
        QStringList names;
        for (int i = 0; i < database->tableCount(); ++i)
            if (!database->tableAt(i).system)
                names << database->tableAt(i).name;
        return names;
    }

    void createBuilding(const QString &name)
    {
        auto database = db::Database::open(file);
        db::Transaction transaction(*database);
        db::createBuildingTables(*database, name);
        transaction.commit();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<testsupport::AppFixture>();
        file = fx->makeDatabase();
    }
    void cleanup() { fx.reset(); }

    void newBuildingHasItsThreeTablesWithDefaultRows()
    {
        createBuilding(QStringLiteral("Oak Court"));
        QCOMPARE(tableNames(), (QStringList{"Main", "Oak Court", "Settings:Oak Court", "SpecialCodes:Oak Court"}));

        QCOMPARE(tableRows(file, "Oak Court"),
                 (QList<QStringList>{{"1", "click on Clear", "button", "to start entering names", "below"}}));
        const QList<QStringList> settings = tableRows(file, "Settings:Oak Court");
        QCOMPARE(settings.size(), 11);
        for (int entryPoint = 0; entryPoint < 4; ++entryPoint)
            QCOMPARE(settings[entryPoint], (QStringList{QString::number(entryPoint + 1), "05", "000", "000", "000", "000"}));
        const QStringList singles{"72", "(none)", "40", "502917", "1", "0", "1"};
        for (int i = 0; i < singles.size(); ++i)
            QCOMPARE(settings[i + 4], (QStringList{QString::number(i + 5), singles[i], "<null>", "<null>", "<null>", "<null>"}));
        QCOMPARE(tableRows(file, "SpecialCodes:Oak Court"),
                 (QList<QStringList>{{"1", "-"}, {"2", "-"}, {"3", "-"}, {"4", "-"}, {"5", "-"}, {"6", "-"}}));
    }

    void securityCodeDefaultComesFromTheEnvironment()
    {
        qputenv("TARVIX_DEFAULT_SECURITY_CODE", "123456");
        createBuilding(QStringLiteral("Elm"));
        qputenv("TARVIX_DEFAULT_SECURITY_CODE", "12ab56"); // not six digits: the built-in default
        createBuilding(QStringLiteral("Ash"));
        qunsetenv("TARVIX_DEFAULT_SECURITY_CODE");
        QCOMPARE(tableRows(file, "Settings:Elm")[7][1], QStringLiteral("123456"));
        QCOMPARE(tableRows(file, "Settings:Ash")[7][1], QStringLiteral("502917"));
    }

    void namesMadeOfUserTextNeverBecomeSql()
    {
        const QString hostile = QStringLiteral("Oak \"Court\"; DROP TABLE Main;--");
        createBuilding(hostile);
        QCOMPARE(tableNames(), (QStringList{"Main", hostile, "Settings:" + hostile, "SpecialCodes:" + hostile}));
        QCOMPARE(tableRows(file, "Main").size(), 1);
        QCOMPARE(tableRows(file, "Settings:" + hostile).size(), 11);
    }

    void refusedCreationLeavesNothingBehind()
    {
        createBuilding(QStringLiteral("Oak Court"));
        // Names are one case-blind namespace: the second building's tenant table is refused.
        auto database = db::Database::open(file);
        {
            db::Transaction transaction(*database);
            auto main = database->openRecordset(db::kMainTable);
            main->addNew();
            main->setValue(db::MainName, QStringLiteral("oak court"));
            main->update();
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::createBuildingTables(*database, "oak court"));
        }
        QCOMPARE(tableRows(file, "Main").size(), 1);
        QCOMPARE(tableNames().size(), 4);
        // The failed attempt left the connection usable for the next building.
        createBuilding(QStringLiteral("Birch"));
        QCOMPARE(tableNames().size(), 7);
    }

    void rowsKeepTheirOrderOfAdditionThroughDeletesAndVacuum()
    {
        auto database = db::Database::open(file);
        database->createTable({"T", {"ID", "V"}, "ID", "ID"});
        auto rows = database->openRecordset("T");
        for (const char *id : {"9", "1", "5", "3"}) {
            rows->addNew();
            rows->setValue(0, QString::fromLatin1(id));
            rows->update();
        }
        rows->moveFirst();
        rows->moveNext(); // on "1"
        rows->deleteCurrent();
        rows->moveNext();
        QCOMPARE(rows->text(0), QStringLiteral("5")); // the row that followed the deleted one
        rows->edit();
        rows->setValue(1, QStringLiteral("edited"));
        rows->update();
        database->exec("VACUUM");
        QCOMPARE(tableRows(file, "T"), (QList<QStringList>{{"9", "<null>"}, {"5", "edited"}, {"3", "<null>"}}));
        rows->moveNext();
        rows->moveNext();
        QVERIFY(rows->eof());
        QVERIFY_THROWS_EXCEPTION(db::DbError, rows->value(0));
    }

    // A null string and an empty one read back as they were set, from the rows
    // the record set keeps and from the file alike.
    void nullAndEmptyStringsStayApart()
    {
        auto database = db::Database::open(file);
        database->createTable({"T", {"ID", "V"}, "ID", "ID"});
        auto rows = database->openRecordset("T");
        rows->addNew();
        rows->setValue(0, QString());
        rows->setValue(1, QStringLiteral(""));
        rows->update();
        rows->moveFirst();
        QVERIFY(rows->value(0).isNull());
        QVERIFY(!rows->value(1).isNull());
        database->exec("VACUUM"); // any raw statement sends the next read back to the file
        QCOMPARE(tableRows(file, "T"), (QList<QStringList>{{"<null>", ""}}));
    }

    // Rows added in a block land after every row there is, in order, short
    // ones null at their end, across as many statements as it takes; the
    // record set and a later one read the same.
    void appendedRowsFollowInOrder()
    {
        auto database = db::Database::open(file);
        database->createTable({"T", {"ID", "A", "B"}, "ID", "ID"});
        auto rows = database->openRecordset("T");
        rows->addNew();
        rows->setValue(0, "first");
        rows->update();
        QList<QVariantList> block;
        QList<QStringList> expected{{"first", "<null>", "<null>"}};
        for (int i = 0; i < 1200; ++i) {
            block << (i % 3 == 0 ? QVariantList{QString::number(i)} : QVariantList{QString::number(i), "a", ""});
            expected << (i % 3 == 0 ? QStringList{QString::number(i), "<null>", "<null>"}
                                    : QStringList{QString::number(i), "a", ""});
        }
        rows->appendRows(block);
        QList<QStringList> seen;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            seen << QStringList{rows->text(0), rows->value(1).isNull() ? "<null>" : rows->text(1),
                                rows->value(2).isNull() ? "<null>" : rows->text(2)};
        QCOMPARE(seen, expected);
        rows->addNew();
        rows->setValue(0, "last");
        rows->update();
        expected << QStringList{"last", "<null>", "<null>"};
        db::Database::closeAll();
        QCOMPARE(tableRows(file, "T"), expected);
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(file)->openRecordset("T")->appendRows({{"1", "2", "3", "4"}}));
        QCOMPARE(tableRows(file, "T").size(), expected.size());
    }

    void locatingIsExactAndRunsOutAtTheEnd()
    {
        createBuilding(QStringLiteral("Oak Court"));
        auto database = db::Database::open(file);
        QCOMPARE(database->tableAt(db::locateTable(*database, "Settings:Oak Court")).name, QStringLiteral("Settings:Oak Court"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::locateTable(*database, "oak court"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::locateTable(*database, "Nowhere"));
        const db::OpenedTable opened = db::openBuildingData(file, "SpecialCodes:Oak Court");
        QCOMPARE(opened.recordset->text(0), QStringLiteral("1"));
        QCOMPARE(opened.database.get(), database.get()); // one connection per file for the whole run
    }

    // Rows once read are kept for the next record set, never past a write
    // by another record set, a rolled-back block or another connection.
    void aRecordSetSeesEveryWriteBeforeIt()
    {
        if (testsupport::suiteOnServer())
            QSKIP("a second connection to the file through another name; the server's own case is in its suite");
        createBuilding(QStringLiteral("Oak Court"));
        auto database = db::Database::open(file);
        auto first = database->openRecordset("Oak Court");
        auto second = database->openRecordset("Oak Court");
        first->addNew();
        first->setValue(0, QStringLiteral("2"));
        first->update();
        second->moveFirst();
        second->edit(); // from its own, older rows
        second->setValue(1, QStringLiteral("edited"));
        second->update();
        QCOMPARE(tableRows(file, "Oak Court"),
                 (QList<QStringList>{{"1", "edited", "button", "to start entering names", "below"},
                                     {"2", "<null>", "<null>", "<null>", "<null>"}}));
        {
            db::Transaction transaction(*database);
            auto rows = database->openRecordset("Oak Court");
            rows->moveFirst();
            rows->deleteCurrent();
            QCOMPARE(database->openRecordset("Oak Court")->rowCount(), 1);
        }
        QCOMPARE(database->openRecordset("Oak Court")->rowCount(), 2);

        const QString link = fx->path("link.mdb");
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0);
        {
            auto other = db::Database::open(link);
            auto rows = other->openRecordset("Oak Court");
            rows->addNew();
            rows->setValue(0, QStringLiteral("3"));
            rows->update();
        }
        QCOMPARE(database->openRecordset("Oak Court")->rowCount(), 3);
    }

    // Names differing only in the case of A to Z name one table, in every
    // kind of table: a person may look a building up by either spelling.
    void namesDifferingOnlyInCaseAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("lower case") << "oak court" << true;
        QTest::newRow("upper case") << "OAK COURT" << true;
        QTest::newRow("another building's settings table") << "settings:oak court" << true;
        QTest::newRow("another building's codes table") << "SpecialCodes:Oak Court" << true;
        QTest::newRow("a trailing blank") << "Oak Court " << false;
        QTest::newRow("letters beyond Z") << QStringLiteral("ÖAK COURT") << false;
    }
    void namesDifferingOnlyInCaseAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        createBuilding(QStringLiteral("Oak Court"));
        createBuilding(QStringLiteral("öak court"));
        const int before = tableNames().size();
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(db::DbError, createBuilding(name));
            QCOMPARE(tableNames().size(), before);
        } else {
            createBuilding(name);
            QCOMPARE(tableNames().size(), before + 3);
            QCOMPARE(tableRows(file, db::settingsTableName(name)).size(), 11);
        }
    }

    // The lookup must give the walk's own answer, and must follow the file:
    // a table another connection adds is found, one rolled back is gone.
    void locatingFollowsTheFileNotAKeptList()
    {
        if (testsupport::suiteOnServer())
            QSKIP("a second connection to the file through another name; the server's own case is in its suite");
        createBuilding(QStringLiteral("Oak Court"));
        auto database = db::Database::open(file);
        const int first = database->tableCount() - 4; // past the system tables, Main first
        QVERIFY(first > 0);
        for (int position = 0; position < first; ++position)
            QVERIFY(database->tableAt(position).system);
        QCOMPARE(db::locateTable(*database, "Main"), first);
        QCOMPARE(db::locateTable(*database, "Oak Court"), first + 1);
        QVERIFY_THROWS_EXCEPTION(db::DbError, database->tableAt(first + 4));
        const int before = database->tableCount();
        {
            // A second link to the file is a second connection, as another program's would be.
            const QString link = fx->path("link.mdb");
            QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0);
            auto other = db::Database::open(link);
            QVERIFY(other.get() != database.get());
            db::Transaction transaction(*other);
            db::createBuildingTables(*other, QStringLiteral("Elm Row"));
            transaction.commit();
        }
        QCOMPARE(database->tableCount(), before + 3);
        QCOMPARE(db::locateTable(*database, "Elm Row"), before);
        {
            db::Transaction transaction(*database);
            db::createBuildingTables(*database, QStringLiteral("Pine"));
            QCOMPARE(db::locateTable(*database, "SpecialCodes:Pine"), before + 5);
        }
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::locateTable(*database, "Pine"));
        createBuilding(QStringLiteral("Pine"));
        for (int position = 0; position < database->tableCount(); ++position) {
            const db::TableInfo table = database->tableAt(position);
            if (!table.system)
                QCOMPARE(db::locateTable(*database, table.name), position);
        }
        // Buildings are rows: the file still holds the tables it was made with, and no more.
        QSqlQuery tables = database->exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"));
        QVERIFY(tables.next());
        QCOMPARE(tables.value(0).toInt(), first);
    }

    void unusableFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        QTest::newRow("old-format file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, 'x') << false;
        QTest::newRow("text") << QByteArray("CommPort=1\r\n") << false;
        QTest::newRow("empty file, no Main") << QByteArray() << true;
    }
    void unusableFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        const QString path = fx->path("other.mdb");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        if (!opens) {
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(path));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::openBuildingData(path, db::kMainTable));
        QCOMPARE(QFileInfo(path).size(), content.size()); // nothing was written into it
    }

    // A program or tool that returns from main without closing its
    // databases first (as a fuzzer's driver does) ends cleanly.
    void aProcessMayEndWithItsDatabasesOpen()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--end-with-open-database", fx->path("left-open.mdb")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(QFile::exists(fx->path("left-open.mdb")));
    }

    void missingFileIsNeverCreated()
    {
        const QString path = fx->path("missing.mdb");
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::createBuildingDatabase(file)); // never over an existing file
    }
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--end-with-open-database") {
        const QString path = QString::fromLocal8Bit(argv[2]);
        db::createBuildingDatabase(path);
        return db::Database::open(path)->walkTo(db::kMainTable).has_value() ? 0 : 1;
    }
    DatabaseTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_database.moc"
