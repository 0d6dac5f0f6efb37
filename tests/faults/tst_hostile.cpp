// Input meant to hurt: building and tenant names that look like SQL or are
// huge, setup.txt files that are huge or binary, and database files that are
// damaged, not files at all, or locked. Each is stored exactly, or refused
// soundly (DbError, an empty reading); nothing stored before is lost.
#include "app/setupfile.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "reports/reportflow.h"
#include "support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

using testsupport::AppFixture;
using testsupport::tableRows;

namespace {

// An empty array stands for any file that cannot be opened, such as a missing path or a directory,
// so later comparisons treat those like an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Replaces any earlier content, and fails the current test row if the file cannot be opened or not
// every byte is written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT
private:
    // Built again in init for every data row, so each row starts from a fresh database that holds
    // only the building "Oak Court".
    std::unique_ptr<AppFixture> fx;
    // A member of the one test object, so it keeps counting across every row of every test
    // function until cleanupTestCase prints it.
    int tried = 0;

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        fx->addBuilding("Oak Court");
    }
    void cleanup() { fx.reset(); }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "Oak \"Court\" 'West'";
        QTest::newRow("statement") << "x\"; DROP TABLE Main; --";
        QTest::newRow("keywords") << "SELECT FROM WHERE";
        QTest::newRow("sqlite_master") << "sqlite_master";
        QTest::newRow("10000 characters") << QString(10000, QLatin1Char('W'));
        QTest::newRow("control characters") << QStringLiteral("a\tb\rc\nd\x01\x1b");
        QTest::newRow("non-Latin") << QStringLiteral("Дом Ελλάδα 大楼 مبنى");
    }
    // Each name goes through two paths: as a new building name and as a tenant's name in the
    // existing building.
    void names()
    {
        QFETCH(QString, name);
        ++tried;
        const QString file = app::session().DatabasePath;
        // Snapshots taken before the attempt; a refused building must leave the main table equal
        // to mainBefore.
        const QList<QStringList> oakBefore = tableRows(file, db::settingsTableName("Oak Court"));
        const QList<QStringList> mainBefore = tableRows(file, db::kMainTable);

        // As a building: stored under exactly that name with its three tables, or refused whole.
        bool added = false;
        try {
            auto database = db::Database::open(file);
            auto rows = database->openRecordset(db::kMainTable);
            // Refusal may come either as a DbError or as any outcome other than Added; both leave
            // added false.
            added = buildings::addBuilding(*database, *rows, {name, "1 St", "555", "3", "Pat", "555"}).outcome ==
                    buildings::AddOutcome::Added;
        } catch (const db::DbError &) {
        }
        const QList<QStringList> main = tableRows(file, db::kMainTable);
        if (added) {
            QCOMPARE(main.size(), mainBefore.size() + 1);
            QCOMPARE(main.last().value(db::MainName), name);
            // Beside its row in the main table, an added building must have settings and
            // special-codes tables with these exact row counts.
            QCOMPARE(tableRows(file, db::settingsTableName(name)).size(), 11);
            QCOMPARE(tableRows(file, db::specialCodesTableName(name)).size(), 6);
        } else {
            QCOMPARE(main, mainBefore);
        }

        // As a tenant's name: stored and read back exactly.
        {
            // The block ends the recordset and the database before tableRows reads the file back.
            auto database = db::Database::open(file);
            auto tenants = database->openRecordset("Oak Court");
            tenants->addNew();
            // Column 0 gets a fixed value; the name goes into column 1, which is what the check
            // below reads from the last row.
            tenants->setValue(0, "7");
            tenants->setValue(1, name);
            tenants->update();
        }
        QCOMPARE(tableRows(file, "Oak Court").last().value(1), name);
        // The tenant row must not reach the building's settings, and the main table may grow from
        // an added building but never shrink.
        QCOMPARE(tableRows(file, db::settingsTableName("Oak Court")), oakBefore);
        QVERIFY(tableRows(file, db::kMainTable).size() >= mainBefore.size());
    }

    void setupFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("port"); // -1: no reading, so the program repairs the file
        // A valid first line still gives its port even when a megabyte of filler follows it.
        QTest::newRow("1 MB after the port") << "CommPort=3\r\n" + QByteArray(1 << 20, 'x') << 3;
        // The only line is a megabyte long, so no port is read.
        QTest::newRow("1 MB first line") << "CommPort=4" + QByteArray(1 << 20, '7') << -1;
        // The literal is split so that \0 and 5 stay separate bytes instead of forming one octal
        // escape; the explicit length of 16 keeps the trailing NULs. This must read as port 0.
        QTest::newRow("NUL bytes") << QByteArray("CommPort=\0" "5\r\n\0\0\0", 16) << 0;
        // The value does not fit in qint16, so no port is read.
        QTest::newRow("port 99999999999") << QByteArray("CommPort=99999999999\r\n") << -1;
    }
    void setupFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, port);
        ++tried;
        writeFile(app::setupFilePath(fx->folder()), bytes);
        const std::optional<qint16> read = app::readCommPort(fx->folder());
        // -1 stands for no reading, matching the convention of the port column.
        QCOMPARE(read.has_value() ? int(*read) : -1, port);
        if (!read) {
            // Whenever nothing could be read, repairing the file must succeed and leave port 1.
            QVERIFY(app::repairSetupFile(fx->folder()));
            QCOMPARE(app::readCommPort(fx->folder()), std::optional<qint16>(1));
        }
    }

    void damagedDatabases_data()
    {
        QTest::addColumn<QString>("damage");
        for (const char *damage : {"truncated", "zero bytes", "a directory", "garbage", "locked"})
            QTest::newRow(damage) << QString::fromLatin1(damage);
    }
    void damagedDatabases()
    {
        QFETCH(QString, damage);
        ++tried;
        const QString good = app::session().DatabasePath;
        // Closes every open database so no connection holds the good file while its bytes are read
        // and copied.
        db::Database::closeAll();
        const QByteArray whole = readAll(good);
        const QString path = fx->path("damaged.mdb");
        // "locked" copies the intact file, so only the lock held below can stop the write.
        if (damage == "truncated")
            writeFile(path, whole.left(whole.size() / 2));
        else if (damage == "zero bytes")
            writeFile(path, {});
        else if (damage == "a directory")
            QVERIFY(QDir().mkpath(path));
        else if (damage == "garbage")
            writeFile(path, QByteArray(8192, '\xa5'));
        else
            QVERIFY(QFile::copy(good, path));

        // Another holder of the file keeps it locked for writing.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "hostile-holder");
        if (damage == "locked") {
            other.setDatabaseName(path);
            QVERIFY(other.open());
            // An exclusive transaction on a separate connection keeps the file locked until the
            // ROLLBACK after the attempt.
            QVERIFY(QSqlQuery(other).exec("BEGIN EXCLUSIVE"));
        }
        // A directory has no bytes to keep, so before stays empty and the comparison below is
        // skipped.
        const QByteArray before = QFileInfo(path).isFile() ? readAll(path) : QByteArray();
        bool refused = false;
        try {
            auto database = db::Database::open(path);
            auto rows = database->openRecordset(db::kMainTable);
            // The outcome is ignored: only a thrown DbError counts as refusal, so a quiet
            // non-Added outcome still fails this row.
            buildings::addBuilding(*database, *rows, {"Elm", "1 St", "555", "3", "Pat", "555"});
        } catch (const db::DbError &) {
            refused = true;
        }
        QVERIFY2(refused, "a damaged or locked file took a new building");
        db::Database::closeAll();
        if (damage == "locked") {
            QSqlQuery(other).exec("ROLLBACK");
            other.close();
        }
        // Drops the last handle to the connection before removeDatabase, which Qt expects once no
        // QSqlDatabase still uses that name.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("hostile-holder");
        if (QFileInfo(path).isFile())
            QCOMPARE(readAll(path), before); // nothing written into what was there
        // The damaged copy must never reach back into the good database.
        QCOMPARE(readAll(good), whole);
    }

    void reportPaths_data()
    {
        QTest::addColumn<QString>("where"); // inside the application folder
        QTest::newRow("folder that does not exist") << "no/such/folder/oak.txt";
        QTest::newRow("a folder, not a file") << "Saved";
        // setup.txt is a file, so no path beneath it can be created.
        QTest::newRow("under a file") << "setup.txt/oak.txt";
    }
    void reportPaths()
    {
        QFETCH(QString, where);
        ++tried;
        // Ensures setup.txt exists, which the "under a file" row needs, and lets the last check
        // prove it survived.
        QVERIFY(app::repairSetupFile(fx->folder()));
        const QString kept = fx->path("kept.txt");
        writeFile(kept, "an earlier report\r\n");
        reports::Report report;
        report.fileLines = QStringList{"Oak Court", "line"};
        report.confirmSaveAs = true;
        // Answers the save dialog with the hostile path.
        fx->seam.fileChoices.enqueue({fx->path(where)});
        reports::saveAs(report);
        // No "saved" for a file that is not there: the person is told it could not be written.
        QCOMPARE(fx->seam.messages.size(), 1);
        QVERIFY2(fx->seam.messages.first().text.contains("could not be written"), qPrintable(fx->seam.messages.first().text));
        QVERIFY(!QFileInfo(fx->path(where)).isFile());
        QCOMPARE(readAll(kept), QByteArray("an earlier report\r\n"));
        QVERIFY(QFileInfo(app::setupFilePath(fx->folder())).isFile());
    }

    // Runs once after every test function, reporting how many rows were tried in all.
    void cleanupTestCase() { std::printf("%d hostile inputs tried\n", tried); }
};

QTEST_MAIN(HostileInputTest)
#include "tst_hostile.moc"
