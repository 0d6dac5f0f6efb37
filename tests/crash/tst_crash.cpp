// The process killed (SIGKILL) in the middle of each write that keeps data:
// adding a building, storing settings, storing special codes, upgrading a
// file of the earlier layout, rewriting setup.txt and saving a report. A child copy of this program repeats one
// write in a loop on a real folder; the test kills it at a spread of moments
// and then opens the folder as the next start would: every time it must find
// the old or the new state whole, never a half, and never no setup.txt.
#include "app/appfolder.h"
#include "app/setupfile.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "reports/reportflow.h"
#include "settings/settingsstore.h"
#include "specialcodes/specialcodesstore.h"
#include "ui/scriptedseam.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <filesystem>

namespace {

const QString kBuilding = QStringLiteral("Oak Court");
const QString kReportName = QStringLiteral("report.txt");
const QString kEarlierLayout = QStringLiteral(TARVIX_DB_FIXTURES "/old-layout.mdb");

settings::SettingsValues loadedSettings(const QString &file)
{
    auto database = db::Database::open(file);
    auto rows = database->openRecordset(db::settingsTableName(kBuilding));
    return settings::loadSettings(*rows);
}
void storeSettings(const QString &file, const settings::SettingsValues &values)
{
    auto database = db::Database::open(file);
    auto rows = database->openRecordset(db::settingsTableName(kBuilding));
    settings::storeSettings(*database, *rows, values);
}
specialcodes::Codes loadedCodes(const QString &file)
{
    auto database = db::Database::open(file);
    auto rows = database->openRecordset(db::specialCodesTableName(kBuilding));
    return specialcodes::loadCodes(*rows);
}
void storeCodes(const QString &file, const specialcodes::Codes &codes)
{
    auto database = db::Database::open(file);
    auto rows = database->openRecordset(db::specialCodesTableName(kBuilding));
    specialcodes::storeCodes(*database, *rows, codes);
}
bool addBuilding(const QString &file, const QString &name)
{
    auto database = db::Database::open(file);
    auto rows = database->openRecordset(db::kMainTable);
    const buildings::BuildingFields fields{name, "1 Main Street", "555-0100", "3", "Pat Manager", "555-0199"};
    return buildings::addBuilding(*database, *rows, fields).outcome == buildings::AddOutcome::Added;
}

// The second of each pair of states the child swaps between.
settings::SettingsValues otherSettings(settings::SettingsValues values)
{
    values.relayTimes[0] = "09";
    values.facilityCodes[15] = "777";
    values.securityCode = "123456";
    return values;
}
specialcodes::Codes otherCodes() { return {"1234", "", "55555", "", "", "000000"}; }
reports::Report report(int which)
{
    // Large enough that a write takes a while, so kills land inside it.
    reports::Report r;
    r.fileLines = QStringList(4000, QStringLiteral("report %1 line of some length........").arg(which));
    return r;
}

QString databaseIn(const QString &folder) { return app::defaultDatabasePath(folder); }

// The file of the earlier layout put in place of `file` in one rename.
void placeEarlierLayout(const QString &file)
{
    const QString copy = file + QStringLiteral(".copy");
    QFile::remove(copy);
    QFile::copy(kEarlierLayout, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    std::filesystem::rename(QFile::encodeName(copy).toStdString(), QFile::encodeName(file).toStdString());
}

// Every logical table of the file, its name and then its rows, in order.
QList<QStringList> everything(const QString &file)
{
    auto database = db::Database::open(file);
    QList<QStringList> all;
    for (int position = 0; position < database->tableCount(); ++position) {
        const db::TableInfo table = database->tableAt(position);
        if (table.system)
            continue;
        all << QStringList{table.name};
        auto rows = database->openRecordset(table.name);
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            QStringList row;
            for (int column = 0; column < rows->columnCount(); ++column)
                row << (rows->value(column).isNull() ? QStringLiteral("<null>") : rows->text(column));
            all << row;
        }
    }
    return all;
}

// The child: repeats one write for ever, saying "ready" after the first.
int runChild(const QString &operation, const QString &folder)
{
    ui::ScriptedSeam seam;
    app::setAppFolder(folder);
    const QString file = databaseIn(folder);
    const settings::SettingsValues settingsA = loadedSettings(file);
    const specialcodes::Codes codesA = loadedCodes(file);
    for (qint64 round = 0;; ++round) {
        const bool even = round % 2 == 0;
        if (operation == "building")
            addBuilding(file, QStringLiteral("Building %1").arg(round));
        else if (operation == "settings")
            storeSettings(file, even ? otherSettings(settingsA) : settingsA);
        else if (operation == "codes")
            storeCodes(file, even ? otherCodes() : codesA);
        else if (operation == "upgrade") {
            db::Database::closeAll();
            placeEarlierLayout(file);
            db::Database::open(file);
        } else if (operation == "setup")
            app::rewriteCommPort(folder, even ? 2 : 1);
        else if (operation == "report") {
            seam.answers.clear();
            seam.answers << ui::Answer::Yes << ui::Answer::Yes; // save to the report path, overwriting
            reports::save(report(even ? 2 : 1));
        } else
            return 2;
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT
private:
    int survived = 0;
    int killPoints = 0;

private Q_SLOTS:
    void killMidWrite_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *operation : {"building", "settings", "codes", "upgrade", "setup", "report"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void killMidWrite()
    {
        QFETCH(QString, operation);
        // A fixed seed: the same spread of kill moments on every run.
        QRandomGenerator spread(quint32(qHash(operation)));
        for (int kill = 0; kill < 8; ++kill) {
            QTemporaryDir dir;
            const QString folder = dir.path();
            const QString file = databaseIn(folder);
            ui::ScriptedSeam seam;
            app::setAppFolder(folder);
            db::createBuildingDatabase(file);
            QVERIFY(addBuilding(file, kBuilding));
            QVERIFY(app::repairSetupFile(folder));
            QVERIFY(app::rewriteReportPath(folder, dir.filePath(kReportName)));
            const QByteArray setupBefore = readAll(app::setupFilePath(folder));
            // Both states of each pair as they read back, so the check compares like with like.
            const settings::SettingsValues settingsA = loadedSettings(file);
            storeSettings(file, otherSettings(settingsA));
            const settings::SettingsValues settingsB = loadedSettings(file);
            storeSettings(file, settingsA);
            const specialcodes::Codes codesA = loadedCodes(file);
            storeCodes(file, otherCodes());
            const specialcodes::Codes codesB = loadedCodes(file);
            storeCodes(file, codesA);
            const QByteArray reportA = reports::fileBytes(report(1).fileLines);
            const QByteArray reportB = reports::fileBytes(report(2).fileLines);
            QFile::remove(dir.filePath(kReportName));
            QFile(dir.filePath(kReportName)).open(QIODevice::WriteOnly); // so Save finds a file to overwrite
            const int tablesBefore = db::Database::open(file)->tableCount();
            db::Database::closeAll();
            const QString reference = dir.filePath(QStringLiteral("reference.mdb"));
            placeEarlierLayout(reference);
            const QList<QStringList> upgraded = everything(reference);
            db::Database::closeAll();

            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--child", operation, folder});
            QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.readAllStandardError()));
            QThread::usleep(spread.bounded(1000, 60000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit); // it was still writing
            ++killPoints;

            // The next start.
            const QByteArray setup = readAll(app::setupFilePath(folder));
            const QByteArray reportLine = dir.filePath(kReportName).toUtf8() + "\r\n";
            QVERIFY2(setup == setupBefore || setup == "CommPort=2\r\n" + reportLine ||
                         setup == "CommPort=1\r\n" + reportLine,
                     setup.constData());
            auto database = db::Database::open(file);
            if (operation == "building") {
                // Every building in Main has its three tables, and no table is left without its row.
                auto main = database->openRecordset(db::kMainTable);
                int buildings = 0;
                QStringList tables;
                for (int position = 0; position < database->tableCount(); ++position)
                    tables << database->tableAt(position).name;
                for (main->moveFirst(); !main->eof(); main->moveNext()) {
                    const QString name = main->text(db::MainName);
                    if (!name.startsWith("Building "))
                        continue;
                    ++buildings;
                    QVERIFY2(tables.contains(name) && tables.contains(db::settingsTableName(name)) &&
                                 tables.contains(db::specialCodesTableName(name)),
                             qPrintable(name));
                }
                QCOMPARE(database->tableCount(), tablesBefore + 3 * buildings);
            } else if (operation == "settings") {
                const settings::SettingsValues found = loadedSettings(file);
                QVERIFY(found == settingsA || found == settingsB);
                auto rows = database->openRecordset(db::settingsTableName(kBuilding));
                int count = 0;
                for (rows->moveFirst(); !rows->eof(); rows->moveNext())
                    ++count;
                QCOMPARE(count, 11);
            } else if (operation == "codes") {
                const specialcodes::Codes found = loadedCodes(file);
                QVERIFY(found == codesA || found == codesB);
            } else if (operation == "upgrade") {
                // The old file, upgraded on this open, or the new one: everything is in it either way.
                QCOMPARE(everything(file), upgraded);
            } else if (operation == "report") {
                const QByteArray saved = readAll(dir.filePath(kReportName));
                QVERIFY2(saved.isEmpty() || saved == reportA || saved == reportB,
                         qPrintable(QString::number(saved.size())));
            }
            database.reset();
            db::Database::closeAll();
            ++survived;
        }
    }

    void cleanupTestCase()
    {
        std::printf("%d of %d kill points survived\n", survived, killPoints);
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    CrashSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
