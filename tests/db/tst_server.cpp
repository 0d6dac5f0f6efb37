// The building database on a real PostgreSQL server: the throwaway cluster
// the postgres fixture starts (tests/support/pgcluster.sh), reached through
// its Unix socket. Each case works in a database of its own.
#include "db/buildingtables.h"
#include "db/copydatabase.h"
#include "db/recordset.h"
#include "db/serveraddress.h"
#include "db/tablewalk.h"
#include "history/historystore.h"
#include "support/appfixture.h"
#include "support/testserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using testsupport::tableRows;

namespace {

using testsupport::Admin;

// Empty when the test is not run under the postgres fixture, which is why initTestCase skips every
// case on an empty answer.
QString socketFolder() { return testsupport::serverSocketFolder(); }

QString addressOf(const QString &database)
{
    // Always connects as role "tarvix" on port 5432 through the cluster's socket folder. Only the
    // database name varies, so a name that was never created gives an address that reaches the
    // server but fails to open.
    return db::serverAddressText({QStringLiteral("tarvix"), socketFolder(), 5432, database});
}

} // namespace

// Each slot gets a new AppFixture from init and a new server database from freshDatabase. cleanup
// closes every cached database connection before the fixture is dropped, so no case reuses
// another's connection.
class ServerTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt in init and released in cleanup, so its folder and files belong to one case only.
    std::unique_ptr<testsupport::AppFixture> fx;

    // A new, empty database on the cluster; returns its address.
    QString freshDatabase() { return testsupport::freshServerDatabase(&m_name); }
    // Written by freshServerDatabase through the pointer. Each call overwrites it, so an Admin
    // made after a freshDatabase call works in the database that call just made.
    QString m_name;

private Q_SLOTS:
    void initTestCase()
    {
        // An empty folder means no cluster to reach; skipping here keeps every case from failing
        // at its first connect.
        if (socketFolder().isEmpty())
            QSKIP("runs under the postgres fixture, which names the cluster's socket folder");
    }
    // A new fixture per case, so the application folder handed to the command-line program is
    // never shared between cases.
    void init() { fx = std::make_unique<testsupport::AppFixture>(); }
    void cleanup()
    {
        // Closing first means no connection opened in the case survives into the next one or
        // outlives the fixture it was opened under.
        db::Database::closeAll();
        fx.reset();
    }

    void emptyDatabaseGetsTheSchemaAndMainOnFirstUse()
    {
        // The database is empty: no schema table and no main table until the first open below.
        const QString address = freshDatabase();
        auto database = db::Database::open(address);
        // The address was a server address, so the opened database must report itself as
        // server-based rather than a local file.
        QVERIFY(database->onServer());
        Admin admin(m_name);
        // string_agg joins every stored version, so a single schema row gives "2", while a doubled
        // row would give "2,2" and fail the comparison.
        QCOMPARE(admin.value(QStringLiteral("SELECT string_agg(version::text, ',') FROM tarvix_schema")),
                 QStringLiteral("2"));
        // tableRows prints SQL nulls as "<null>". The main table must hold exactly the one
        // placeholder row, with ID "1" and its seven columns.
        QCOMPARE(tableRows(address, db::kMainTable),
                 (QList<QStringList>{{"1", "Add Location", "Click Add Location to enter your first building",
                                      "<null>", "<null>", "<null>", "<null>"}}));
        // A second start finds it made and adds nothing.
        db::Database::closeAll();
        // Reopening a database that already has its schema must not run creation again.
        db::Database::open(address);
        // Still one schema row and one registered table, so the second open inserted nothing.
        QCOMPARE(admin.value(QStringLiteral("SELECT COUNT(*) FROM tarvix_schema")), QStringLiteral("1"));
        QCOMPARE(admin.value(QStringLiteral("SELECT COUNT(*) FROM tarvix_tables")), QStringLiteral("1"));
    }

    void newerOrForeignDatabasesAreRefusedUnchanged()
    {
        {
            const QString address = freshDatabase();
            // The first open lays down the schema; the connection is closed again so the admin can
            // change the version underneath it.
            db::Database::open(address);
            db::Database::closeAll();
            Admin admin(m_name);
            // Raises the stored layout above the 2 this build knows.
            admin.exec(QStringLiteral("UPDATE tarvix_schema SET version = 3"));
            try {
                db::Database::open(address);
                QFAIL("a newer schema was opened");
            } catch (const db::FileRefused &refused) {
                // The refusal names both layouts: the stored 3 and the known 2.
                QCOMPARE(refused.message(),
                         QStringLiteral("This database was made by a newer version of the program (layout 3; "
                                        "this version knows layout 2). It was left unchanged."));
            }
            // Still 3 after the refusal, so open neither downgraded nor rewrote the version row.
            QCOMPARE(admin.value(QStringLiteral("SELECT version FROM tarvix_schema")), QStringLiteral("3"));
        }
        {
            // Another application's database is never written into.
            const QString address = freshDatabase();
            Admin admin(m_name);
            // A table this program never makes, in an otherwise empty database: open must treat it
            // as another application's database.
            admin.exec(QStringLiteral("CREATE TABLE invoices (id integer)"));
            // Open must throw rather than add its own schema beside the foreign table.
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(address));
            // Exactly one table in the current schema, the foreign one, so the refused open
            // created nothing.
            QCOMPARE(admin.value(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                "WHERE table_schema = current_schema()")),
                     QStringLiteral("1"));
        }
    }

    void buildingsKeepTheirRulesOnTheServer()
    {
        const QString address = freshDatabase();
        auto database = db::Database::open(address);
        {
            // The first building is created and committed so it is permanent before the duplicate
            // attempt.
            db::Transaction transaction(*database);
            db::createBuildingTables(*database, QStringLiteral("Elm House"));
            transaction.commit();
        }
        // One case-blind namespace; a refused building leaves nothing behind.
        {
            // Left without commit, this block is expected to leave nothing when it goes out of
            // scope.
            db::Transaction transaction(*database);
            // Differs from "Elm House" only in letter case, yet creation must refuse it as the
            // same name.
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::createBuildingTables(*database, QStringLiteral("ELM HOUSE")));
        }
        // The same count as after Elm House alone, so the refused create added no table.
        QCOMPARE(database->tableCount(), 3 + 4);
        // Lookup by exact name finds the building's settings table. The lower-case lookup below
        // finds nothing, so lookup is case-sensitive even though the duplicate check is not.
        QVERIFY(database->walkTo(QStringLiteral("Settings:Elm House")));
        QVERIFY(!database->walkTo(QStringLiteral("elm house")));
        // Order of addition survives a delete; a write another connection
        // makes is seen at the next load.
        auto codes = database->openRecordset(QStringLiteral("SpecialCodes:Elm House"));
        // Read through a separate connection, so it counts the rows the server holds, not the rows
        // the recordset keeps.
        const int before = int(tableRows(address, QStringLiteral("SpecialCodes:Elm House")).size());
        codes->moveFirst();
        codes->deleteCurrent();
        codes->addNew();
        codes->setValue(0, QStringLiteral("last"));
        codes->update();
        // The server's row count is unchanged, and the new row comes last rather than filling the
        // deleted row's place.
        const QList<QStringList> rows = tableRows(address, QStringLiteral("SpecialCodes:Elm House"));
        QCOMPARE(rows.size(), before);
        QCOMPARE(rows.last().first(), QStringLiteral("last"));
        Admin admin(m_name);
        // Written by another session straight into the row storage. table_id 1 is the main table,
        // whose first value column holds the placeholder's ID.
        admin.exec(QStringLiteral("UPDATE tarvix_rows SET v0 = 'changed' WHERE table_id = 1"));
        // tableRows loads again, so it must show the outside write rather than a kept copy.
        QCOMPARE(tableRows(address, db::kMainTable).first().first(), QStringLiteral("changed"));
    }

    // Rows read are kept only while the change count moves by this
    // connection's own writes: another writer before or between ours, or a
    // block of ours rolled back, and the next load reads the server again.
    void keptRowsFollowEveryOtherWriter()
    {
        // The counter trigger and the change table exist once this first open has made the schema.
        const QString address = freshDatabase();
        auto database = db::Database::open(address);
        Admin admin(m_name);
        // Opens a new recordset on each call, so each call is a load that must decide whether kept
        // rows are still current.
        const auto firstName = [&] {
            auto main = database->openRecordset(db::kMainTable);
            main->moveFirst();
            return main->text(1);
        };
        // Each call adds one main row whose ID column holds the given text, through a recordset of
        // its own.
        const auto addRow = [&](const QString &id) {
            auto main = database->openRecordset(db::kMainTable);
            main->addNew();
            main->setValue(0, id);
            main->update();
        };
        QCOMPARE(firstName(), QStringLiteral("Add Location"));

        // Rows are loaded here, so the psql write that follows lands between this read and this
        // connection's next write.
        auto main = database->openRecordset(db::kMainTable); // read before psql writes
        // Changes the name column of the placeholder row from outside the program.
        admin.exec(QStringLiteral("UPDATE tarvix_rows SET v1 = 'by psql' WHERE table_id = 1 AND seq = 1"));
        main->addNew();
        main->setValue(0, QStringLiteral("2"));
        // Our own write moves the change count after psql's, so a check on our write alone would
        // miss the outside change.
        main->update();
        // The load must still show psql's value: another writer came between our read and our
        // write.
        QCOMPARE(firstName(), QStringLiteral("by psql"));
        addRow(QStringLiteral("3")); // ours alone
        // Three rows: the placeholder plus IDs "2" and "3".
        QCOMPARE(database->openRecordset(db::kMainTable)->rowCount(), 3);

        {
            // Never committed, so the row added inside is expected to vanish when the block ends.
            db::Transaction transaction(*database);
            addRow(QStringLiteral("4"));
            // Inside the block, the connection sees its own uncommitted row: 4 rows.
            QCOMPARE(database->openRecordset(db::kMainTable)->rowCount(), 4);
        }
        admin.exec(QStringLiteral("UPDATE tarvix_rows SET v1 = 'again' WHERE table_id = 1 AND seq = 1"));
        // The load after the rolled-back block reads the server again and picks up the outside
        // write.
        QCOMPARE(firstName(), QStringLiteral("again"));
        // Back to 3, so the kept rows holding the rolled-back ID "4" were not reused.
        QCOMPARE(database->openRecordset(db::kMainTable)->rowCount(), 3);

        // Nested blocks: an inner one rolled back inside an outer one that commits.
        {
            // The outer block commits, but the inner one is abandoned inside it.
            db::Transaction outer(*database);
            addRow(QStringLiteral("4"));
            {
                // Left without commit, so only the ID "5" row should go back.
                db::Transaction inner(*database);
                addRow(QStringLiteral("5"));
            }
            // Inside the outer block, the inner rollback forces a fresh read that still shows the
            // last outside value.
            QCOMPARE(firstName(), QStringLiteral("again"));
            addRow(QStringLiteral("6"));
            outer.commit();
        }
        // Five rows: the earlier three plus IDs "4" and "6". ID "5" went with the inner rollback.
        QCOMPARE(database->openRecordset(db::kMainTable)->rowCount(), 5);
        admin.exec(QStringLiteral("UPDATE tarvix_rows SET v1 = 'after the blocks' WHERE table_id = 1 AND seq = 1"));
        // An outside write after both blocks is seen, so the kept state after the blocks is not
        // trusted blindly.
        QCOMPARE(firstName(), QStringLiteral("after the blocks"));

        // A database made before the counter is given it at the next connect.
        db::Database::closeAll();
        // Dropping the handle as well as closing it means the next open makes a new connection.
        database.reset();
        // Removes the trigger, its function and the counter table, putting the database back in
        // the state from before the counter existed.
        admin.exec(QStringLiteral("DROP TRIGGER tarvix_rows_changed ON tarvix_rows"));
        admin.exec(QStringLiteral("DROP FUNCTION tarvix_count_change()"));
        admin.exec(QStringLiteral("DROP TABLE tarvix_changes"));
        // This connect must lay the counter back down.
        database = db::Database::open(address);
        QCOMPARE(firstName(), QStringLiteral("after the blocks"));
        admin.exec(QStringLiteral("UPDATE tarvix_rows SET v1 = 'counted' WHERE table_id = 1 AND seq = 1"));
        // A total of 1 after one outside update shows the restored trigger counts from zero.
        QCOMPARE(admin.value(QStringLiteral("SELECT total FROM tarvix_changes")), QStringLiteral("1"));
        // The outside write is seen through the restored counter.
        QCOMPARE(firstName(), QStringLiteral("counted"));
    }

    void twoProgramsAddingOneNameGetOneBuilding()
    {
        const QString address = freshDatabase();
        // Opening once lays down the schema so the command-line copies find a ready database. The
        // connection is then closed so only the admin holds a lock.
        db::Database::open(address);
        db::Database::closeAll();
        // Four copies of the command line, all past reading the list before
        // any adds: held at their write until each one waits there.
        Admin admin(m_name);
        // The admin's open transaction keeps the row lock until the COMMIT further down.
        admin.exec(QStringLiteral("BEGIN"));
        // Locks the main table's registry row, so each program blocks when it goes to write, after
        // it has already read the building list.
        admin.exec(QStringLiteral("SELECT id FROM tarvix_tables WHERE id = 1 FOR UPDATE"));
        QList<QProcess *> programs;
        for (int i = 0; i < 4; ++i) {
            // Parented to the test object, so Qt deletes the processes with it.
            auto *program = new QProcess(this);
            // CLI_PATH is fixed when the test is built. Each copy adds the same building with
            // identical details.
            program->start(QStringLiteral(CLI_PATH),
                           {QStringLiteral("--app-dir"), fx->folder(), QStringLiteral("--db"), address,
                            QStringLiteral("add-building"), QStringLiteral("Oak Court"), QStringLiteral("--address"),
                            QStringLiteral("2 Oak"), QStringLiteral("--phone"), QStringLiteral("5550100"),
                            QStringLiteral("--units"), QStringLiteral("12"), QStringLiteral("--manager"),
                            QStringLiteral("Ann"), QStringLiteral("--mgr-phone"), QStringLiteral("5550101")});
            programs << program;
        }
        // A session on the postgres database, used only to watch pg_stat_activity without adding a
        // session in the test database.
        Admin watch(QStringLiteral("postgres"));
        // Waits up to 60 s until all four programs are blocked on a lock in the test database, so
        // all of them are past their read before any write can go ahead.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return watch.value(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                  "AND wait_event_type = 'Lock'").arg(m_name)) == QLatin1String("4");
            },
            60000));
        // Releases every waiting program at once, so they contend for the same name.
        admin.exec(QStringLiteral("COMMIT"));
        int added = 0;
        // Every program must finish within 60 s. A non-zero exit is accepted only with the
        // duplicate-name message alone on standard error.
        for (QProcess *program : programs) {
            QVERIFY(program->waitForFinished(60000));
            const QString errors = QString::fromUtf8(program->readAllStandardError());
            if (program->exitCode() == 0)
                ++added;
            else
                QCOMPARE(errors.trimmed(), QStringLiteral("Duplicated Name"));
        }
        // Exactly one of the four succeeded.
        QCOMPARE(added, 1);
        QCOMPARE(admin.value(QStringLiteral("SELECT COUNT(*) FROM tarvix_rows WHERE table_id = 1 AND v1 = 'Oak Court'")),
                 QStringLiteral("1"));
        // Four registered tables: the main table plus the three tables of the single building.
        QCOMPARE(admin.value(QStringLiteral("SELECT COUNT(*) FROM tarvix_tables")), QStringLiteral("4"));
    }

    // The README's steps for an office: a role and a database it owns, a file
    // moved over with copy-database, the programs pointed at it, a backup.
    void theReadmeStepsWorkOnAFreshCluster()
    {
        // The process id keeps the role and database names from clashing with other runs on the
        // same cluster.
        const QString role = QStringLiteral("office_%1").arg(QCoreApplication::applicationPid());
        const QString name = QStringLiteral("buildings_%1").arg(QCoreApplication::applicationPid());
        {
            Admin admin(QStringLiteral("postgres"));
            admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
            // The new role owns the database, so it can create the schema there without further
            // grants.
            admin.exec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, role));
        }
        // A local file database that will be the source for the copy.
        const QString file = fx->makeDatabase();
        fx->addBuilding(QStringLiteral("Birch Hall"));
        // Two tenant rows, the second with empty strings, so the comparison also covers empty
        // values.
        fx->setTenants(QStringLiteral("Birch Hall"), {{"1", "Kim", "4", "555-0101", "1234"}, {"2", "Lee", "5", "", ""}});
        // Closes this process's connections before child processes open the same file.
        db::Database::closeAll();
        // Connects as the new owning role, not as tarvix.
        const QString address = db::serverAddressText({role, socketFolder(), 5432, name});
        // Runs the command-line program with the fixture's folder, waiting up to 60 s. The exit
        // code is read by the caller.
        const auto cli = [&](const QStringList &arguments) {
            auto *program = new QProcess(this);
            program->start(QStringLiteral(CLI_PATH), QStringList{QStringLiteral("--app-dir"), fx->folder()} + arguments);
            program->waitForFinished(60000);
            return program;
        };

        QProcess *copy = cli({QStringLiteral("copy-database"), file, address});
        QCOMPARE(copy->exitCode(), 0);
        QProcess *listing = cli({QStringLiteral("--db"), address, QStringLiteral("buildings")});
        QCOMPARE(listing->exitCode(), 0);
        QVERIFY(listing->readAllStandardOutput().contains("Birch Hall"));
        // The main table, the building's tenants, its settings and its special codes must match
        // row for row between the server and the source file.
        for (const QString &table : {db::kMainTable, QStringLiteral("Birch Hall"), QStringLiteral("Settings:Birch Hall"),
                                     QStringLiteral("SpecialCodes:Birch Hall")})
            QCOMPARE(tableRows(address, table), tableRows(file, table));
        // The main table's index column comes through the copy.
        QCOMPARE(db::Database::open(address)->definition(db::kMainTable)->indexColumn, QStringLiteral("ID"));
        db::Database::closeAll();

        // A second copy into the same database must refuse with exit code 1 rather than duplicate
        // the buildings.
        QProcess *again = cli({QStringLiteral("copy-database"), file, address});
        QCOMPARE(again->exitCode(), 1);
        QCOMPARE(QString::fromUtf8(again->readAllStandardError()).trimmed(),
                 QStringLiteral("The target database already holds buildings. Nothing was copied."));

        QProcess dump;
        // Dumps as the owning role through the socket, so that role alone is enough for a backup.
        dump.start(QStringLiteral("pg_dump"), {QStringLiteral("-h"), socketFolder(), QStringLiteral("-U"), role,
                                                QStringLiteral("-f"), fx->path(QStringLiteral("buildings.sql")), name});
        QVERIFY(dump.waitForFinished(60000));
        QCOMPARE(dump.exitCode(), 0);
        QFile backup(fx->path(QStringLiteral("buildings.sql")));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The dump file holds the copied building's name.
        QVERIFY(backup.readAll().contains("Birch Hall"));
    }

    // A copy goes to a server a few thousand rows to a statement: every row
    // arrives whole and in order however the rows fall against a batch, and
    // values that mean something to the server's own syntax arrive as written.
    void aCopyArrivesWholeAcrossItsBatches_data()
    {
        // Row totals one below, at and one above 5000, so the last batch is short, full or holds a
        // single row.
        QTest::addColumn<int>("rows"); // in all tables together
        QTest::newRow("one row short of a batch") << 4999;
        QTest::newRow("exactly a batch") << 5000;
        QTest::newRow("one row past a batch") << 5001;
    }
    void aCopyArrivesWholeAcrossItsBatches()
    {
        QFETCH(int, rows);
        // Values holding quotes, backslashes, braces, commas and line breaks, non-ASCII text, an
        // empty string beside a real null (QVariant()), and the word NULL as plain text in two
        // cases.
        const QList<QVariantList> awkward{
            {"\"quoted\"", "back\\slash", "{braces}", "a,b", "NULL"},
            {"", QVariant(), " spaced ", "line\nbreak", "Дом 'ü'"},
            {"\\\"", "}", "{", "\"\"", "null"},
        };
        // An indexed table holding the awkward values and a plain table without an index, filled
        // below.
        std::vector<db::TableContents> tables{
            {{QStringLiteral("Awkward"), {"A", "B", "C", "D", "E"}, QStringLiteral("ID"), QStringLiteral("A")}, awkward},
            {{QStringLiteral("Many"), {"ID", "Name"}, QString(), QString()}, {}}};
        // Tops up the total to the requested count. For 5000 rows, 3 awkward rows plus 4997
        // numbered ones.
        for (int row = 0; row < rows - int(awkward.size()); ++row)
            tables[1].rows << QVariantList{QString::number(row + 1), QStringLiteral("Row %1").arg(row + 1)};
        const QString file = fx->path(QStringLiteral("source.mdb"));
        // Both tables are written into a new local file, which becomes the copy's source.
        db::Database::create(file)->appendTables(tables, {}, QString());
        db::Database::closeAll();

        const QString address = freshDatabase();
        // The reported row count must equal every row written, whatever the batch boundary.
        const db::CopyResult copied = db::copyDatabase(file, address);
        QCOMPARE(copied.rows, qint64(rows));
        // Turns each table into one definition line plus one line per row. Values are bracketed
        // and nulls shown as "<null>", so an empty string, a null and " spaced " all stay
        // distinct.
        const auto text = [](const std::vector<db::TableContents> &all) {
            QStringList lines;
            for (const db::TableContents &table : all) {
                // The main table is left out of the comparison, as both sides make their own.
                if (table.definition.name == db::kMainTable)
                    continue; // the server's own from its first use
                lines << table.definition.name + "|" + table.definition.columns.join("|") + "|" +
                             table.definition.indexName + "|" + table.definition.indexColumn;
                for (const QVariantList &row : table.rows) {
                    QStringList values;
                    for (const QVariant &value : row)
                        values << (value.isNull() ? QStringLiteral("<null>") : "[" + value.toString() + "]");
                    lines << values.join("|");
                }
            }
            return lines;
        };
        const QStringList onServer = text(db::Database::open(address)->contents());
        // One line for each of the two definitions plus one per row. For 5001 rows, 5003 lines.
        QCOMPARE(onServer.size(), 2 + rows);
        // Line for line equal to the source file, so order, nulls and awkward text arrived exactly
        // as written.
        QCOMPARE(onServer, text(db::Database::open(file)->contents()));
    }

    // The README's roles: an installer of one's own, whose entries the
    // history signs, and office staff who read everything and change nothing.
    void eachPersonHasARoleAndReadersOnlyRead()
    {
        const QString address = freshDatabase();
        const QString name = m_name;
        {
            // The owner's connection, as tarvix, creates Oak Court and logs one history entry
            // before the other roles exist.
            auto owner = db::Database::open(address);
            db::Transaction transaction(*owner);
            db::createBuildingTables(*owner, QStringLiteral("Oak Court"));
            transaction.commit();
            history::Entry read = history::entryNow(QStringLiteral("Oak Court"), history::kCodes,
                                                    history::Direction::Read, history::Result::Complete);
            read.via = QStringLiteral("Comm 1");
            history::HistoryStore(*owner).append(read);
        }
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        const QString installer = QStringLiteral("pat_") + suffix;
        const QString reader = QStringLiteral("sam_") + suffix;
        {
            Admin admin(name);
            // In each statement %1 is the process-id suffix and %2 the database name. GRANT on all
            // tables covers only tables that exist when it runs.
            for (const QString &statement : {
                     QStringLiteral("CREATE ROLE installers_%1 NOLOGIN"),
                     QStringLiteral("GRANT CONNECT ON DATABASE %2 TO installers_%1"),
                     QStringLiteral("GRANT USAGE ON SCHEMA public TO installers_%1"),
                     QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO installers_%1"),
                     QStringLiteral("CREATE ROLE readers_%1 NOLOGIN"),
                     QStringLiteral("GRANT CONNECT ON DATABASE %2 TO readers_%1"),
                     QStringLiteral("GRANT USAGE ON SCHEMA public TO readers_%1"),
                     QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO readers_%1"),
                     QStringLiteral("CREATE ROLE pat_%1 LOGIN PASSWORD 'choose-one' IN ROLE installers_%1"),
                     QStringLiteral("CREATE ROLE sam_%1 LOGIN PASSWORD 'choose-another' IN ROLE readers_%1")})
                admin.exec(statement.arg(suffix, name));
        }
        // Closes the owner's connection so the next opens connect under the new roles.
        db::Database::closeAll();

        // The installer's write is signed with the role.
        const QString asInstaller = db::serverAddressText({installer, socketFolder(), 5432, name});
        {
            auto database = db::Database::open(asInstaller);
            // The opened database reports the installer's login role.
            QCOMPARE(database->role(), installer);
            db::Transaction transaction(*database);
            db::createBuildingTables(*database, QStringLiteral("Elm House"));
            transaction.commit();
            history::Entry write = history::entryNow(QStringLiteral("Elm House"), history::kCodes,
                                                     history::Direction::Write, history::Result::Verified);
            history::HistoryStore(*database).append(write);
            // The installer's new entry comes first and the owner's earlier entry second, so
            // entries are listed newest first.
            const QList<history::Entry> entries = history::HistoryStore(*database).entries().entries;
            QCOMPARE(entries.size(), 2);
            QCOMPARE(entries[0].role, installer);
            // The entry also records the operating-system user, beside the role.
            QCOMPARE(entries[0].user, history::systemUserName());
            QCOMPARE(entries[1].role, QStringLiteral("tarvix"));
        }

        // The reader reads every table and the history; each kind of write is refused as such.
        const QString asReader = db::serverAddressText({reader, socketFolder(), 5432, name});
        // Opened under the reader role, which holds only SELECT.
        auto database = db::Database::open(asReader);
        // The reader's rows match the installer's for the same table.
        QCOMPARE(tableRows(asReader, QStringLiteral("Oak Court")), tableRows(asInstaller, QStringLiteral("Oak Court")));
        QCOMPARE(history::HistoryStore(*database).entries().entries.size(), 2);
        // Refused as ReadOnly, not as a general database error.
        QVERIFY_THROWS_EXCEPTION(db::ReadOnly, db::createBuildingTables(*database, QStringLiteral("Birch Hall")));
        QVERIFY_THROWS_EXCEPTION(db::ReadOnly, history::HistoryStore(*database).append(history::entryNow(
                                                   QStringLiteral("Oak Court"), history::kCodes,
                                                   history::Direction::Read, history::Result::Complete)));
        auto main = database->openRecordset(db::kMainTable);
        main->moveFirst();
        // An edit of an existing main row is refused the same way.
        QVERIFY_THROWS_EXCEPTION(db::ReadOnly, {
            main->edit();
            main->setValue(db::MainAddress, QStringLiteral("elsewhere"));
            main->update();
        });
        // After three refused writes the same connection still reads, so a refusal does not break
        // it.
        QVERIFY(database->walkTo(QStringLiteral("Elm House"))); // still reading after the refusals
        // The refused create left no Birch Hall behind.
        QVERIFY(!database->walkTo(QStringLiteral("Birch Hall")));
        db::Database::closeAll();

        // Always connects as the reader. Each call waits up to 60 s for the program to end.
        const auto cli = [&](const QStringList &arguments) {
            auto *program = new QProcess(this);
            program->start(QStringLiteral(CLI_PATH),
                           QStringList{QStringLiteral("--app-dir"), fx->folder(), QStringLiteral("--db"), asReader} + arguments);
            program->waitForFinished(60000);
            return program;
        };
        QProcess *add = cli({"add-building", "Birch Hall", "--address", "1 Birch Rd", "--phone", "555-0100", "--units",
                             "4", "--manager", "Pat", "--mgr-phone", "555-0199"});
        // Qt's driver may first warn of a statement it could not free in the refused transaction.
        const QString refused = QString::fromUtf8(add->readAllStandardError());
        // Accepts the message on its own, or as the last line after earlier driver output.
        QVERIFY2(refused.endsWith(QStringLiteral("\nThis database is read-only for you\n")) ||
                     refused == QStringLiteral("This database is read-only for you\n"),
                 qPrintable(refused));
        // A refused write ends the program with exit code 1.
        QCOMPARE(add->exitCode(), 1);
        QProcess *listing = cli({QStringLiteral("history")});
        QCOMPARE(listing->exitCode(), 0);
        const QString shown = QString::fromUtf8(listing->readAllStandardOutput());
        // A history line reads "user as role", then two spaces between building, kind and
        // direction.
        QVERIFY2(shown.contains(history::systemUserName() + " as " + installer + "  Elm House  codes  write"),
                 qPrintable(shown));
    }

    void anUnreachableServerIsADatabaseFailure()
    {
        // The fixture's folder has no server socket, so the connection itself fails.
        const QString nowhere = db::serverAddressText({QStringLiteral("tarvix"), fx->folder(), 5432, QStringLiteral("x")});
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(nowhere));
        // The server answers but has no such database; that must also surface as DbError.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(addressOf(QStringLiteral("no_such_database"))));

        // A host that takes the connection and never answers: the connect
        // time-out ends the wait, it does not hang the program.
        QTcpServer silent;
        // Listens on a free loopback port but never reads or writes, so a client's connection is
        // accepted and then hangs.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString mute =
            db::serverAddressText({QStringLiteral("tarvix"), QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("x")});
        QElapsedTimer waited;
        waited.start();
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(mute));
        // Open must give up within 20 s. The elapsed milliseconds are printed if it does not.
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
    }

    // The server ends this program's session in the middle of a write (as a
    // stop or a restart of the server does): the write fails whole, and the
    // program's next open reaches the server again.
    void aServerThatGoesAwayMidWriteKeepsWhatItHad()
    {
        const QString address = freshDatabase();
        auto database = db::Database::open(address);
        {
            db::Transaction transaction(*database);
            db::createBuildingTables(*database, QStringLiteral("Elm House"));
            transaction.commit();
        }
        // The building's rows before the interrupted write: expected to be the whole result
        // afterwards.
        const QList<QStringList> before = tableRows(address, QStringLiteral("Elm House"));
        db::Database::closeAll();
        // A new connection, so the recordset below is tied to the session about to be ended.
        database = db::Database::open(address);
        auto tenants = database->openRecordset(QStringLiteral("Elm House"));
        // Connects to the postgres database to end the test database's sessions.
        Admin admin(QStringLiteral("postgres"));
        // Ends every session in the test database whose application name is tarvix.
        const auto endSessions = [&] {
            admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE datname = '%1' AND application_name = 'tarvix'")
                           .arg(m_name));
        };
        try {
            db::Transaction transaction(*database);
            tenants->addNew();
            tenants->setValue(0, QStringLiteral("1"));
            tenants->setValue(1, QStringLiteral("Kim"));
            tenants->update();
            // Ends the session after the first row is written but before the commit, so the second
            // write meets a closed connection.
            endSessions();
            tenants->addNew();
            tenants->setValue(0, QStringLiteral("2"));
            tenants->setValue(1, QStringLiteral("Lee"));
            tenants->update();
            transaction.commit();
            QFAIL("a write went through a session the server had ended");
        } catch (const db::ConnectionLost &) {
        }
        // What still refers to the broken connection fails at once.
        QVERIFY_THROWS_EXCEPTION(db::DbError, database->tableCount());
        // The first row written inside the broken transaction is absent: the server holds exactly
        // the earlier rows.
        QCOMPARE(tableRows(address, QStringLiteral("Elm House")), before);
        // The next open returns a new database object rather than the broken one.
        QVERIFY(db::Database::open(address) != database);
        // The new connection sees the whole schema and the building's tables.
        QCOMPARE(db::Database::open(address)->tableCount(), 3 + 4);
        // A session ended while idle shows at the next load the same way.
        endSessions();
        // The cached open returns the idle connection whose session has ended, so its first load
        // throws.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(address)->walkTo(QStringLiteral("Elm House")));
        // After that failure, another open reaches the server and finds the building.
        QVERIFY(db::Database::open(address)->walkTo(QStringLiteral("Elm House")).has_value());
    }
};

// Builds the application object and runs every private slot of ServerTest in turn.
QTEST_MAIN(ServerTest)
#include "tst_server.moc"
