// tarvix-cli run as a process against a temporary application folder, its
// database and a simulated controller on a pseudo-terminal served by this
// test's event loop: what it prints, its exit status, what the database and
// the controller hold afterwards, and its reports against the golden files.
#include "db/buildingtables.h"
#include "reports/report.h"
#include "sim/simulator.h"
#include "sim/tcpfront.h"
#include "support/appfixture.h"
#include "support/programrun.h"
#include "support/testserver.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/resource.h>

using testsupport::AppFixture;
using testsupport::tableRows;

namespace {

using Run = testsupport::ProgramRun;

// Gives the whole file, or, when it cannot be opened, a marker naming the path. A missing file
// then never equals an expected empty array, and a failed comparison shows which path was missing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Replaces the file's content. QVERIFY returns only from this helper, so a failed open records the
// failure but the calling test carries on with its next step.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A golden report as saved on `date`.
QByteArray golden(const QString &name, const QDate &date)
{
    // Reads the named file from GOLDEN_DIR and replaces every "{DATE}" with the report module's
    // short form of the given date, so the bytes match a report saved on that day.
    return readFile(QStringLiteral(GOLDEN_DIR "/") + name).replace("{DATE}", reports::shortDate(date).toUtf8());
}

// Three tenants with CR LF ends: a plain row, a row with empty fields and "---" as its unit, and a
// row whose quoted name holds doubled quotes and whose quoted phone holds a comma. Several tests
// import it and then expect 123456, the third row's code, in the simulator's tenants[2].
const QByteArray kOakTenants = "ID,Name,Unit,Phone,Code\r\n"
                               "1,Ann O'Hara,1A,555-0100,1203\r\n"
                               "2,,---,,\r\n"
                               "3,\"Zo\xC3\xAB \"\"Z\"\" Smith\",12B,\"9,5551234\",123456\r\n";

// The master code and five maintenance codes with LF ends. The master code 123456 is what the
// simulator's specialCodes[0] must hold after a write, and the fourth maintenance code is later
// looked for in an export.
const QByteArray kOakCodes = "Entry,Code\n"
                             "Master Entry Code,123456\n"
                             "Maintenance Entry Code 1,2345\n"
                             "Maintenance Entry Code 2,34567\n"
                             "Maintenance Entry Code 3,456789\n"
                             "Maintenance Entry Code 4,567890\n"
                             "Maintenance Entry Code 5,678901\n";

// Builds a settings file for four entries, each with a relay time and four facility values,
// followed by the building-wide settings. With full, each facility gets its own number and each
// switch the opposite choice from the plain form. Without it, every relay time is 05 and every
// facility 000.
QByteArray settingsCsv(bool full)
{
    QByteArray csv = "Setting,Value\n";
    // Relay times of entries 1 to 4 in the full form, indexed by the entry number minus one.
    const char *times[] = {"05", "10", "15", "99"};
    for (int e = 1; e <= 4; ++e) {
        // Keys are the word and the entry number, e.g. RelayTime3.
        csv += "RelayTime" + QByteArray::number(e) + "," + (full ? times[e - 1] : "05") + "\n";
        // Facility keys join entry and column digits. Full values count up from 100: entry 2,
        // column 3 gives 100 + 4 + 2 = 106, so Facility11 to Facility44 run from 100 to 115.
        for (int c = 1; c <= 4; ++c)
            csv += "Facility" + QByteArray::number(e) + QByteArray::number(c) + "," +
                   (full ? QByteArray::number(100 + (e - 1) * 4 + c - 1) : QByteArray("000")) + "\n";
    }
    // RelayCode and MaxCallTime are the same in both forms. MaxCallTime 40 is the value that
    // compare later reports as changed to 30. The PBX number, security code and three switches
    // differ between the forms.
    csv += QByteArray("RelayCode,72\nPBXNumber,") + (full ? "9*#" : "(none)") + "\nMaxCallTime,40\nSecurityCode," +
           (full ? "502917" : "123456") + "\nKeylessCodes," + (full ? "Enabled" : "Disabled") +
           "\nRingThru," + (full ? "Disabled" : "Enabled") + "\nEmergencyDialing," + (full ? "Disabled" : "Enabled") + "\n";
    return csv;
}

} // namespace

// Qt Test runs the private slots in their declared order, with init before and cleanup after each
// one. Every test therefore gets a new fixture folder, and where it starts them, a new simulator
// and network front.
class CliTest : public QObject {
    Q_OBJECT
private:
    // The temporary application folder with its database and setup.txt, rebuilt by init for each
    // test.
    std::unique_ptr<AppFixture> fx;
    // The simulated controller. A second startSimulator in one test replaces it and repoints
    // TARVIX_COMM1 at the new device.
    std::unique_ptr<sim::Simulator> simulator;
    // A TCP listener relaying to the simulator's device; only the network tests create one.
    std::unique_ptr<sim::TcpFront> front;

    // Runs the tool and waits for it on this thread's event loop, which also
    // serves the simulator; a guard ends a run that hangs.
    // The fixture's database: the folder's default file, or on the test
    // cluster its server database, named as a user names one.
    Run cli(const QStringList &args)
    {
        // Every run names the fixture folder. On the server suite the database is added only when
        // the test gave no --db, so rows that name their own database keep it.
        QStringList options{"--app-dir", fx->folder()};
        if (testsupport::suiteOnServer() && !args.contains("--db"))
            options << "--db" << database();
        return runCli(options + args);
    }
    // Used both as the --db argument on the server suite and as the path tableRows reads after a
    // run.
    QString database() const { return app::session().DatabasePath; }

    // Runs CLI_PATH with the given environment and a one-minute guard. The optional hook is what
    // the disk tests use to set file-size limits for the child alone.
    Run runCli(const QStringList &args, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               const std::function<void()> &inChild = {})
    {
        db::Database::closeAll(); // this process must not hold a stale view of the file
        return testsupport::runProgram(QStringLiteral(CLI_PATH), args, environment, std::chrono::minutes(1), inChild);
    }

    // Starts a simulator with the given options and points TARVIX_COMM1 at its device, so a run on
    // the default port reaches it. An empty device path fails with the simulator's own error text.
    void startSimulator(sim::Options options = {})
    {
        simulator = std::make_unique<sim::Simulator>(options);
        QString error;
        const QString device = simulator->start(&error);
        QVERIFY2(!device.isEmpty(), qPrintable(error));
        qputenv("TARVIX_COMM1", device.toUtf8());
    }

    // Writes the bytes under the fixture folder and returns the full path for use as a command
    // argument. Reusing a name overwrites the earlier content, as the bad-import loop does with
    // bad.csv.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = fx->path(name);
        writeFile(path, bytes);
        return path;
    }

private Q_SLOTS:
    // setup.txt names comm port 1 and the folder's default.txt, with CR LF ends. This is the same
    // content the first-use test expects the program to write for a new folder.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        writeFile(fx->path("setup.txt"), "CommPort=1\r\n" + fx->path("default.txt").toUtf8() + "\r\n");
    }
    // The front goes before the simulator it relays to. Both port variables are cleared so no
    // later test reaches a device that is gone; TARVIX_COMM5 is set by one test only.
    void cleanup()
    {
        fx.reset();
        front.reset();
        simulator.reset();
        qunsetenv("TARVIX_COMM1");
        qunsetenv("TARVIX_COMM5");
    }

    // Each row gives the arguments, the exit status and text that must appear on standard error.
    // Usage faults give 2, an unknown building 1, an unusable database 3, and a controller that
    // cannot be reached 4.
    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << 2 << "usage:";
        QTest::newRow("unknown command") << QStringList{"fly"} << 2 << "unknown command \"fly\"";
        QTest::newRow("unknown option") << QStringList{"buildings", "--colour"} << 2 << "unknown option --colour";
        QTest::newRow("option of another command") << QStringList{"show", "tenants", "Oak", "-o", "x"} << 2 << "-o does not go with show";
        QTest::newRow("option given twice") << QStringList{"--port", "1", "buildings", "--port", "2"} << 2 << "--port is given twice";
        // Only "-o" is matched, since the message is checked as a substring of standard error.
        QTest::newRow("option without its value") << QStringList{"export", "codes", "Oak", "-o"} << 2 << "-o";
        QTest::newRow("missing building") << QStringList{"show", "tenants"} << 2 << "show takes 2 argument(s)";
        QTest::newRow("unknown data set") << QStringList{"show", "people", "Oak"} << 2 << "is not settings, codes or tenants";
        QTest::newRow("port not a number") << QStringList{"--port", "x", "buildings"} << 2 << "--port takes";
        QTest::newRow("report without a file") << QStringList{"report", "codes", "Oak"} << 2 << "report needs -o FILE";
        QTest::newRow("unknown building") << QStringList{"show", "codes", "Elm"} << 1 << "There is no building named \"Elm\"";
        QTest::newRow("database missing") << QStringList{"--db", "/nonexistent/x.mdb", "buildings"} << 3
                                          << "No Data Base Available\nThere is no file /nonexistent/x.mdb.";
        // The test body turns "setup.txt" into the fixture's full path, so this row opens a text
        // file as a database.
        QTest::newRow("not a database") << QStringList{"--db", "setup.txt", "buildings"} << 3
                                        << "No Data Base Available\nThe file is not a building database";
        // A server address on loopback port 1, where the row expects no database server to answer.
        QTest::newRow("server down") << QStringList{"--db", "postgresql://pat@127.0.0.1:1/buildings", "buildings"} << 3
                                     << "No Data Base Available\nThe database server does not answer";
        // Port 9 reaches the controller through TARVIX_COMM9, which the test body points at a
        // device path that does not exist.
        QTest::newRow("no controller on the port") << QStringList{"--port", "9", "read", "codes", "Oak"} << 4
                                                   << "The Tarvix is not responding";
        QTest::newRow("network without a port") << QStringList{"read", "codes", "Oak", "--network", "ds1"} << 2
                                                << "--network takes HOST:PORT";
        QTest::newRow("network and modem") << QStringList{"read", "codes", "Oak", "--network", "ds1:23", "--modem", "5"}
                                           << 2 << "--network does not go with --modem";
        QTest::newRow("RFC 2217 without network") << QStringList{"read", "codes", "Oak", "--rfc2217"} << 2
                                                  << "--rfc2217 goes with --network";
        QTest::newRow("network with show") << QStringList{"show", "codes", "Oak", "--network", "ds1:23"} << 2
                                           << "--network does not go with show";
        // Names under the .invalid domain are reserved never to resolve, so the lookup fails
        // without relying on the network.
        QTest::newRow("host that does not resolve")
            << QStringList{"read", "codes", "Oak", "--network", "tarvix-test.invalid:4001"} << 4
            << "The Tarvix is not responding";
        // The server listens only while this data function runs. When the function returns, the
        // local server is destroyed and its port closed, so connecting to it in the row is
        // refused.
        QTcpServer closed; // a port nobody listens on any more
        closed.listen(QHostAddress::LocalHost);
        QTest::newRow("connection refused")
            << QStringList{"write", "codes", "Oak", "--network", "127.0.0.1:" + QString::number(closed.serverPort())}
            << 4 << "The Tarvix is not responding";
    }
    // Every row gets a building named Oak, so a row fails only on its own fault and not for want
    // of the building.
    void exitStatuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        fx->addBuilding("Oak");
        // Set just around the run, for the row that names --port 9.
        qputenv("TARVIX_COMM9", "/nonexistent/tty");
        // Makes the fixture's setup.txt absolute, so the program opens that file whatever its
        // working directory.
        for (QString &a : args)
            if (a == QLatin1String("setup.txt"))
                a = fx->path(a);
        const Run run = cli(args);
        qunsetenv("TARVIX_COMM9");
        // The message is checked before the status so that a failure prints the whole standard
        // error.
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.status, status);
    }

    // A folder named by --app-dir or TARVIX_APP_DIR with no setup.txt and no
    // database: the first command sets it up as the program's first start does.
    void firstUseSetsUpTheFolderAsTheProgramDoes()
    {
        // On the server suite the database is not a file in the folder, so a first start has no
        // file of its own to create.
        if (testsupport::suiteOnServer())
            QSKIP("a first start sets up the folder's own file");
        // The fixture's Main rows are the reference for what a newly created database must hold.
        const QList<QStringList> programsMain = tableRows(fx->path("TarvixRemote.mdb"), "Main");
        QVERIFY(!programsMain.isEmpty());
        // The same first start is made once through --app-dir and once through TARVIX_APP_DIR,
        // each into a new subfolder.
        for (const bool byEnvironment : {false, true}) {
            const QString folder = fx->path(byEnvironment ? "by environment" : "by option");
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            if (byEnvironment)
                environment.insert("TARVIX_APP_DIR", folder);
            const Run run = runCli(byEnvironment ? QStringList{"buildings"} : QStringList{"--app-dir", folder, "buildings"},
                                   environment);
            QCOMPARE(run.err, QString());
            QCOMPARE(run.status, 0);
            // Only the CSV header with its CR LF: a new database lists no buildings.
            QCOMPARE(run.out, QStringLiteral("ID,Name,Address,Phone,Units\r\n"));
            // The new setup.txt names comm port 1 and that folder's own default.txt.
            QCOMPARE(readFile(folder + "/setup.txt"), "CommPort=1\r\n" + folder.toUtf8() + "/default.txt\r\n");
            QVERIFY(QDir(folder + "/Saved").exists());
            QCOMPARE(tableRows(folder + "/TarvixRemote.mdb", "Main"), programsMain);
        }

        // A database named on the command line is never made, first start or not.
        const QString third = fx->path("third");
        // The third folder does not exist yet. Even so, the file named with --db must not be
        // created, and the message says so with status 3.
        Run run = runCli({"--app-dir", third, "--db", third + "/other.mdb", "buildings"});
        QCOMPARE(run.status, 3);
        QCOMPARE(run.err, "No Data Base Available\nThere is no file " + third + "/other.mdb. Name an existing database with --db.\n");
        QVERIFY(!QFile::exists(third + "/other.mdb"));

        // Once set up, a folder whose database has gone is no first start.
        QVERIFY(QFile::remove(fx->path("by option/TarvixRemote.mdb")));
        // This folder now has setup.txt and Saved but no database, so the run gets status 3 and
        // the file is not made again.
        run = runCli({"--app-dir", fx->path("by option"), "buildings"});
        QCOMPARE(run.status, 3);
        QVERIFY(!QFile::exists(fx->path("by option/TarvixRemote.mdb")));
    }

    // Usage and each command's help come from the commands' own declarations.
    void helpListsEveryCommandAndEachCommandsOptions()
    {
        // Checks single lines rather than the whole text, so a new command leaves this passing
        // while any change to a listed line fails it.
        const Run all = cli({"--help"});
        QCOMPARE(all.status, 0);
        for (const char *line : {"  buildings\n", "  import settings|codes|tenants BUILDING FILE\n",
                                 "  report settings|codes|tenants BUILDING [--from database|controller] [--modem NUMBER | --network "
                                 "HOST:PORT [--rfc2217]] -o FILE\n",
                                 "  compare settings|codes|tenants BUILDING [--modem NUMBER | --network HOST:PORT [--rfc2217]]\n",
                                 "5 the controller differs from the database (compare)\n"})
            QVERIFY2(all.out.contains(QLatin1String(line)), line);
        // A command's help begins with the global options and then gives that command's own
        // options.
        const Run one = cli({"report", "--help"});
        QCOMPARE(one.status, 0);
        QVERIFY(one.out.startsWith("usage: tarvix-cli [--app-dir DIR] [--db FILE] [--port N] [--trace FILE] [--quiet] report "));
        for (const char *option : {"--from database|controller", "-o FILE", "--modem NUMBER", "--network HOST:PORT",
                                   "--rfc2217", "--db FILE"})
            QVERIFY2(one.out.contains(QLatin1String(option)), option);
        // show takes no controller options, so its help must not offer --modem.
        QVERIFY(!cli({"show", "--help"}).out.contains("--modem"));
    }

    void buildingsAreAddedListedAndCleared()
    {
        // Option and value pairs; index 5 is the value after --units, which a later step replaces.
        const QStringList details{"--address", "1 Elm St", "--phone", "555-0100", "--units", "12", "--manager", "Pat",
                                  "--mgr-phone", "555-0199"};
        // The name has surrounding spaces. The duplicate refused next shows that it is stored
        // trimmed. Standard output carries the new ID, 2.
        Run run = cli(QStringList{"add-building", "  Elm Court "} + details);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("2\n"));

        run = cli(QStringList{"add-building", "Elm Court"} + details);
        QCOMPARE(run.err, QStringLiteral("Duplicated Name\n"));
        QCOMPARE(run.status, 1);
        QStringList tooMany = details;
        // "12" becomes "251", one above the highest unit count allowed.
        tooMany[5] = "251";
        run = cli(QStringList{"add-building", "Ash"} + tooMany);
        QCOMPARE(run.err, QStringLiteral("The Units entry must be from 1 to 250\n"));
        QCOMPARE(run.status, 1);
        // Address, phone, manager and manager phone are missing, so the program refuses.
        run = cli(QStringList{"add-building", "Ash", "--units", "5"});
        QCOMPARE(run.err, QStringLiteral("Data must be present in all fields\n"));

        // The list shows ID, name, address, phone and units; the manager fields are not listed.
        run = cli({"buildings"});
        QCOMPARE(run.out, QStringLiteral("ID,Name,Address,Phone,Units\r\n2,Elm Court,1 Elm St,555-0100,12\r\n"));
        QCOMPARE(cli({"delete-building", "Elm Court"}).status, 0);
        QCOMPARE(cli({"buildings"}).out, QStringLiteral("ID,Name,Address,Phone,Units\r\n"));
        // Deleting keeps Elm Court's Main row at index 1 but sets its five columns from the third
        // on to db::kDeleted. Its first two columns are not checked here.
        QCOMPARE(tableRows(database(), "Main")[1].mid(2), QStringList(5, db::kDeleted));
        // A deleted building's name no longer resolves, so commands on it fail with status 1.
        QCOMPARE(cli({"show", "codes", "Elm Court"}).status, 1);
    }

    // Four copies of the command line adding one name while another program
    // holds the file's write lock: they queue for it, one adds the building
    // and the others are told it is there.
    void programsAddingOneNameAtOnceOnAFile()
    {
        // On the server suite the lock would be the server's, so this file-locking case is
        // skipped.
        if (testsupport::suiteOnServer())
            QSKIP("the server's own case runs in the database suite");
        // A separate SQLite connection. BEGIN IMMEDIATE takes the file's write lock at once, so
        // every program that tries to add has to wait for the COMMIT below.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(database());
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        // Four programs parented to the test object, started without waiting, all adding the same
        // name.
        QList<QProcess *> programs;
        for (int i = 0; i < 4; ++i) {
            auto *program = new QProcess(this);
            program->start(QStringLiteral(CLI_PATH),
                           {"--app-dir", fx->folder(), "add-building", "Oak Court", "--address", "2 Oak", "--phone",
                            "5550100", "--units", "12", "--manager", "Ann", "--mgr-phone", "5550101"});
            programs << program;
        }
        // Held while they start and reach it; none may give up meanwhile.
        const bool oneGaveUp = QTest::qWaitFor(
            [&] {
                // qWaitFor returns true as soon as any program has ended. If all four are still
                // running after three seconds it returns false, which is the passing case.
                return std::any_of(programs.begin(), programs.end(),
                                   [](QProcess *p) { return p->state() == QProcess::NotRunning; });
            },
            3000);
        // The lock is released before anything is checked, so the programs can finish even when
        // the check below fails.
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("COMMIT")));
        holder.close();
        // The handle is emptied first because removeDatabase leaves a connection in place while a
        // QSqlDatabase still refers to it.
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QVERIFY2(!oneGaveUp, "a program did not wait for the write lock");
        int added = 0;
        for (QProcess *program : programs) {
            // The one that added exits 0. Each of the other three must report a duplicate and not
            // some other failure.
            QVERIFY(program->waitForFinished(60000));
            if (program->exitCode() == 0)
                ++added;
            else
                QCOMPARE(QString::fromUtf8(program->readAllStandardError()), QStringLiteral("Duplicated Name\n"));
        }
        QCOMPARE(added, 1);
        // The listing holds the name once, confirming that no second row slipped in.
        QCOMPARE(cli({"buildings"}).out.count("Oak Court"), 1);
    }

    // Several programs adding buildings of their own at once, on a file or
    // on the server: each gets an ID no other has, and deleting one by name,
    // again several at once, clears that building alone.
    void programsAddingBuildingsAtOnceGetIdsOfTheirOwn()
    {
        // Starts a program without waiting, adding --db on the server suite as cli does.
        auto start = [this](const QStringList &command) {
            QStringList args{"--app-dir", fx->folder()};
            if (testsupport::suiteOnServer())
                args << "--db" << database();
            auto *program = new QProcess(this);
            program->start(QStringLiteral(CLI_PATH), args + command);
            return program;
        };
        // These programs bypass runCli, so this process's connections are closed here instead.
        db::Database::closeAll();
        QMap<QString, QString> nameOfId;
        // Four rounds of four programs add B0-0 to B3-3. IDs are collected across rounds, so an ID
        // given again in a later round also fails.
        for (int round = 0; round < 4; ++round) {
            QList<QProcess *> programs;
            QStringList names;
            for (int i = 0; i < 4; ++i) {
                names << QStringLiteral("B%1-%2").arg(round).arg(i);
                programs << start({"add-building", names.last(), "--address", "1 St", "--phone", "5550100", "--units",
                                   "3", "--manager", "Ann", "--mgr-phone", "5550101"});
            }
            for (int i = 0; i < programs.size(); ++i) {
                QVERIFY(programs[i]->waitForFinished(60000));
                QVERIFY2(programs[i]->exitCode() == 0, programs[i]->readAllStandardError().constData());
                // add-building prints the new ID on standard output.
                const QString id = QString::fromUtf8(programs[i]->readAllStandardOutput()).trimmed();
                // On a repeated ID the message names both buildings that got it.
                QVERIFY2(!nameOfId.contains(id), qPrintable(QStringLiteral("ID %1 given to %2 and %3")
                                                                .arg(id, nameOfId.value(id), names[i])));
                nameOfId.insert(id, names[i]);
            }
        }
        // Parses the building listing into ID to name, skipping the header line.
        auto listed = [this] {
            QMap<QString, QString> found;
            // The listing ends its lines with CR LF.
            const QStringList lines = cli({"buildings"}).out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (const QString &line : lines.mid(1))
                found.insert(line.section(QLatin1Char(','), 0, 0), line.section(QLatin1Char(','), 1, 1));
            return found;
        };
        // The QMap comparison demands exactly the sixteen IDs, each with its own name, and nothing
        // else.
        QCOMPARE(listed(), nameOfId);

        QList<QProcess *> deleting;
        // One building from each round, deleted by four programs at once.
        for (const char *name : {"B0-1", "B1-2", "B2-3", "B3-0"})
            deleting << start({"delete-building", name});
        for (QProcess *program : deleting) {
            QVERIFY(program->waitForFinished(60000));
            QCOMPARE(program->exitCode(), 0);
        }
        // Drops the deleted names from the expected map. erase returns the next iterator, so the
        // loop advances without invalidating it.
        for (auto it = nameOfId.begin(); it != nameOfId.end();)
            it = QStringList{"B0-1", "B1-2", "B2-3", "B3-0"}.contains(it.value()) ? nameOfId.erase(it) : std::next(it);
        // Only the deleted four are gone; the other twelve keep their IDs.
        QCOMPARE(listed(), nameOfId);
    }

    // A program that may write no more than 4 KiB into a file (a full disk
    // as the system shows it, without one): the file it was to replace keeps
    // its bytes, and the command says why and fails.
    void aSaveThatCannotBeWrittenWholeKeepsTheOldFile_data()
    {
        // The same full-disk case for the two commands that write a file with -o.
        QTest::addColumn<QStringList>("command");
        QTest::newRow("export") << QStringList{"export", "tenants", "Oak"};
        QTest::newRow("report") << QStringList{"report", "tenants", "Oak"};
    }
    void aSaveThatCannotBeWrittenWholeKeepsTheOldFile()
    {
        QFETCH(QStringList, command);
        // 250 units and 250 tenants, so the saved text certainly exceeds the 4096-byte limit, as
        // the last check confirms.
        fx->addBuilding("Oak", "250");
        QList<QStringList> tenants;
        for (int id = 1; id <= 250; ++id)
            tenants << QStringList{QString::number(id), QStringLiteral("Tenant number %1").arg(id),
                                   QStringLiteral("U%1").arg(id), QStringLiteral("555%1").arg(id, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0'))};
        fx->setTenants("Oak", tenants);
        // 9000 bytes, more than the limit, so a file cut short or partly overwritten would not
        // equal them.
        const QByteArray old(9000, 'x');
        const QString target = file("kept.txt", old);
        QStringList args{"--app-dir", fx->folder()};
        if (testsupport::suiteOnServer())
            args << "--db" << database();
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process. The limit then caps every file the child writes at 4096 bytes.
        const Run run = runCli(args + command + QStringList{"-o", target}, QProcessEnvironment::systemEnvironment(), [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        QVERIFY2(run.err.contains(target + " could not be written: the file would be larger than this system allows"),
                 qPrintable(run.err));
        QCOMPARE(run.status, 1);
        QCOMPARE(readFile(target), old);
        // Nothing named kept.txt with further characters, hidden files included, is left beside
        // the target.
        QCOMPARE(QDir(fx->folder()).entryList({"kept.txt?*"}, QDir::Files | QDir::Hidden), QStringList());

        // Without the limit the same command replaces it.
        QCOMPARE(runCli(args + command + QStringList{"-o", target}).status, 0);
        // Without the limit the file is replaced and holds more than the limit would have allowed.
        QVERIFY(readFile(target).size() > 4096);
    }

    // One damaged page in the middle of Main: no command reads the list
    // short or writes into the file; each says it is damaged and names the
    // copy from before its upgrade.
    void aDamagedFileIsNeitherReadShortNorWrittenInto()
    {
        // On the server suite there are no file pages to overwrite.
        if (testsupport::suiteOnServer())
            QSKIP("the pages are the server's own");
        // Eighty buildings spread Main over several pages, and each phone carries a marker from
        // 000 to 079 that can be found in the raw bytes.
        for (int i = 0; i < 80; ++i)
            fx->addBuilding(QStringLiteral("Building %1").arg(i), "10",
                            QStringLiteral("PHONE-MARK-%1").arg(i, 3, 10, QLatin1Char('0')));
        // Closing first means the file on disk is complete before it is read byte by byte.
        db::Database::closeAll();
        const QString path = QFileInfo(database()).absoluteFilePath();
        QByteArray bytes = readFile(path);
        // The SQLite header holds the page size as a big-endian two-byte value at offset 16, where
        // 1 stands for 65536.
        const int sizeField = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
        const qsizetype pageSize = sizeField == 1 ? 65536 : sizeField;
        // Marker 040 belongs to a building in the middle of the list.
        const qsizetype at = bytes.indexOf("PHONE-MARK-040");
        // The page chosen is after the first one, so the header stays intact and the file still
        // opens as a database.
        QVERIFY(at > pageSize);
        // With 4096-byte pages and the marker at byte 20000, page 4 is chosen and bytes 16384 to
        // 20479 are overwritten.
        const qsizetype page = at / pageSize;
        // The whole page is replaced with one repeated filler byte.
        bytes.replace(page * pageSize, pageSize, QByteArray(pageSize, char(0xA5)));
        writeFile(path, bytes);
        writeFile(path + ".before-upgrade", "the copy an upgrade kept");

        const QStringList details{"--address", "1 St", "--phone", "5550100", "--units", "3", "--manager", "Ann",
                                  "--mgr-phone", "5550101"};
        // One command that reads and two that would write.
        for (const QStringList &command : {QStringList{"buildings"}, QStringList{"add-building", "Elm"} + details,
                                           QStringList{"delete-building", "Building 70"}}) {
            const Run run = cli(command);
            // Either of two wordings is accepted, both naming the file as damaged.
            QVERIFY2(run.err.startsWith("No Data Base Available\n" + path + " is damaged") ||
                         run.err.startsWith("No Data Base Available\nThe database file " + path + " is damaged"),
                     qPrintable(command.first() + ": " + run.err));
            QVERIFY2(run.err.contains(path + ".before-upgrade"), qPrintable(run.err));
            QCOMPARE(run.status, 3);
            // After every command the file is byte for byte what was written, so nothing was
            // written into it.
            QCOMPARE(readFile(path), bytes);
        }
    }

    // A copy killed half-way leaves no file under the target's name, only a
    // hidden part that the next start removes; the copy may then be made again.
    void aCopyKilledHalfWayLeavesNothingUnderTheTargetsName()
    {
        // On the server suite the copy is not made into a file.
        if (testsupport::suiteOnServer())
            QSKIP("the copy is made into a file");
        fx->addBuilding("Oak");
        // The building is added through the program's own connection, which is closed before the
        // raw connection below opens the same file.
        db::Database::closeAll();
        {
            // Scoped so the connection and query are gone before removeDatabase is called.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(database());
            QVERIFY(raw.open());
            QSqlQuery fill(raw);
            // Inserts 20000 rows with seq 2 to 20001 into Oak's storage, five values each.
            // Together with the building's existing row this gives the 20001 counted after the
            // copy, and makes the copy long enough to be caught half-way.
            QVERIFY2(fill.exec("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 20001) "
                               "INSERT INTO tarvix_rows (table_id, seq, v0, v1, v2, v3, v4) "
                               "SELECT (SELECT id FROM tarvix_tables WHERE name = 'Oak'), i, i, 'Tenant ' || i, 'U', "
                               "'5550100', '1234' FROM n"),
                     qPrintable(fill.lastError().text()));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        const QString target = fx->path("copy.mdb");
        // Hidden files starting ".copy.mdb.", the parts made while the target is copied.
        auto parts = [this] {
            return QDir(fx->folder()).entryList({".copy.mdb.*"}, QDir::Files | QDir::Hidden);
        };
        QProcess copy;
        copy.start(QStringLiteral(CLI_PATH), {"--app-dir", fx->folder(), "copy-database", database(), target});
        // Waits until a part appears or the copy ends. The state check below then insists it is
        // still running, so the kill lands mid-copy.
        QVERIFY(QTest::qWaitFor([&] { return !parts().isEmpty() || copy.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(copy.state(), QProcess::Running);
        ::kill(pid_t(copy.processId()), SIGKILL);
        // The target's own name must not exist, while a part must.
        QVERIFY(copy.waitForFinished(10000));
        QVERIFY(!QFile::exists(target));
        QVERIFY(!parts().isEmpty());

        // Parts of a program still running stay; so do other hidden files.
        const QString running = fx->path(QStringLiteral(".other.mdb.%1.copying").arg(QCoreApplication::applicationPid()));
        // The part's name carries this test's own process ID, a process that is running, so the
        // next start must leave it.
        writeFile(running, "in the making");
        // A part ending in .importing, and a hidden file that merely contains ".copying" in its
        // name.
        writeFile(fx->path(".X-imported.mdb.importing"), "an earlier version's part");
        writeFile(fx->path(".notes.copying.txt"), "someone's own");
        // Starting any command is what sweeps the leftover parts.
        QCOMPARE(cli({"buildings"}).status, 0);
        QCOMPARE(parts(), QStringList());
        // Only the unrelated file and the running process's part remain. The dead copy's part and
        // the .importing part are both removed.
        QCOMPARE(QDir(fx->folder()).entryList({".*"}, QDir::Files | QDir::Hidden),
                 QStringList({".notes.copying.txt", QFileInfo(running).fileName()}));

        const Run again = cli({"copy-database", database(), target});
        QVERIFY2(again.status == 0, qPrintable(again.err));
        // The finished copy holds every row of Oak.
        QCOMPARE(tableRows(target, "Oak").size(), 20001);
        QCOMPARE(parts(), QStringList());
        // A second copy onto the now existing target is refused with status 1.
        const Run onto = cli({"copy-database", database(), target});
        QCOMPARE(onto.status, 1);
        QVERIFY2(onto.err.contains(target + " already exists"), qPrintable(onto.err));
    }

    // A database file that may grow no more (a full disk as the system
    // shows it): the disk is named as the cause, not the data, and the file
    // keeps what it held.
    void aDiskThatTakesNoMoreIsTheCauseNotTheData()
    {
        // On the server suite the disk is the server's, so the limit cannot be set here.
        if (testsupport::suiteOnServer())
            QSKIP("the server's disk is its own");
        fx->addBuilding("Oak", "250");
        db::Database::closeAll();
        // 250 tenants, each line like "7,Tenant number 7,U7,55507,1234".
        QByteArray csv = "ID,Name,Unit,Phone,Code\n";
        for (int id = 1; id <= 250; ++id)
            csv += QStringLiteral("%1,Tenant number %1,U%1,5550%1,1234\n").arg(id).toUtf8();
        const QString tenants = file("tenants.csv", csv);
        // The rows before the import, to show the failed import changed nothing.
        const QList<QStringList> before = tableRows(database(), "Oak");
        // The limit is the file's current size, so the database can take no more and the import
        // has to fail.
        const rlim_t limit = rlim_t(readFile(database()).size());
        const Run run = runCli({"--app-dir", fx->folder(), "import", "tenants", "Oak", tenants},
                               QProcessEnvironment::systemEnvironment(), [limit] {
                                   std::signal(SIGXFSZ, SIG_IGN);
                                   const rlimit fileSize{limit, limit};
                                   setrlimit(RLIMIT_FSIZE, &fileSize);
                               });
        // The message starts with the data error and goes on to name the disk as the cause.
        QVERIFY2(run.err.startsWith("The tenant could not be stored in the database\nThe disk "), qPrintable(run.err));
        QCOMPARE(run.status, 1);
        QCOMPARE(tableRows(database(), "Oak"), before);
        // The same file imports once the limit is gone, showing the data itself was acceptable.
        QCOMPARE(cli({"import", "tenants", "Oak", tenants}).status, 0); // without the limit it goes in
    }

    void tenantImportIsAllOrNothing()
    {
        fx->addBuilding("Oak");
        // A local copy of the path, shadowing the member function for the rest of this test.
        const QString database = this->database();
        // A spreadsheet's file: byte-order mark, CR LF, columns in its own order and case,
        // quoted commas and quotes, and codes kept as text by ="...".
        const QString good = file("good.csv", "\xEF\xBB\xBF"
                                              "name,Unit,id,CODE,Phone\r\n"
                                              "\"Lee, Sam\",1A,1,=\"0123\",\"9,555\"\r\n"
                                              ",,,,\r\n"
                                              "\"Ann \"\"Red\"\" Oh\",2B,2,,0015551234\r\n"
                                              "=1+2,@3C,3,,\r\n"
                                              "\"-1+cmd|' /C calc'!A0\",-4D,4,,\r\n");
        // The file's columns are in another order and case, a row is empty, a code is wrapped as
        // ="0123", and some values begin with =, @ or -.
        Run run = cli({"import", "tenants", "Oak", good});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Columns come out as ID, Name, Unit, Phone, Code. The empty row is dropped and the ="..."
        // wrapper removed. A missing phone becomes "--------" and a missing code "------", and
        // values beginning with =, @ or - are kept as plain text.
        const QList<QStringList> imported = tableRows(database, "Oak");
        QCOMPARE(imported, (QList<QStringList>{{"1", "Lee, Sam", "1A", "9,555", "0123"},
                                               {"2", "Ann \"Red\" Oh", "2B", "0015551234", "------"},
                                               {"3", "=1+2", "@3C", "--------", "------"},
                                               {"4", "-1+cmd|' /C calc'!A0", "-4D", "--------", "------"}}));

        // Export keeps the leading zeros for a spreadsheet; importing it back changes nothing.
        const QString exported = fx->path("out.csv");
        // The export goes to a file named with -o.
        QCOMPARE(cli({"export", "tenants", "Oak", "-o", exported}).status, 0);
        // The file starts with a byte-order mark and uses CR LF. Any value beginning with =, @ or
        // -, and any number whose leading zeros must survive, is written as ="..." in quotes with
        // its inner quotes doubled. A comma alone gets plain quotes, as "Lee, Sam" does.
        QCOMPARE(readFile(exported), QByteArray("\xEF\xBB\xBF"
                                                "ID,Name,Unit,Phone,Code\r\n"
                                                "1,\"Lee, Sam\",1A,\"9,555\",=\"0123\"\r\n"
                                                "2,\"Ann \"\"Red\"\" Oh\",2B,=\"0015551234\",\"=\"\"------\"\"\"\r\n"
                                                "3,\"=\"\"=1+2\"\"\",\"=\"\"@3C\"\"\",\"=\"\"--------\"\"\",\"=\"\"------\"\"\"\r\n"
                                                "4,\"=\"\"-1+cmd|' /C calc'!A0\"\"\",\"=\"\"-4D\"\"\",\"=\"\"--------\"\"\","
                                                "\"=\"\"------\"\"\"\r\n")); // no formula runs
        // Importing the export gives the same rows, so the ="..." forms are undone on the way in.
        QCOMPARE(cli({"import", "tenants", "Oak", exported}).status, 0);
        QCOMPARE(tableRows(database, "Oak"), imported);

        struct Bad {
            QByteArray csv;
            QString message;
        };
        // Each file must be refused with its message while the table stays as imported. Rows count
        // the header as row 1, so "row 3" is the second data line.
        const Bad bad[] = {
            {"ID,Name,Unit,Code\n4,Kim,3C,1234\n5,Bo,4D,12a4\n", "row 3, Code: Access code entries must be 0 - 9"},
            {"ID,Name,Unit\n4,Kim,3C\n6,Bo,4D\n", "row 3, ID: location 6 would leave a gap"},
            {"ID,Name,Unit\n3,Kim,3C\n3,Bo,4D\n", "row 3, ID: location 3 is already on row 2"},
            {"ID,Name,Unit,Code\n3,,3C,1234\n", "row 2, Name: There is no entry for Name"},
            {"ID,Name,Unit\n3,A name far longer than twenty,3C\n", "row 2, Name: The Name entry cannot be more than 20 characters"},
            {"ID,Name,Unit,Phone\n3,Kim,3C,12345678901234567\n", "row 2, Phone: This phone number cannot be more than 16 digits"},
            {"ID,Name,Unit,Phone\n251,Kim,3C,1\n", "row 2, ID: There are already 250 tenant records and the memory is full"},
            {"ID,Name,Unit,Notes\n3,Kim,3C,x\n", "row 1: unknown column \"Notes\""},
            {"ID,Name,Unit\n3,\"Kim,3C\n", "row 2: a quote is not closed"},
            {"ID,Name,Unit\n3,K\xE9m,3C\n", "not UTF-8 text"},
        };
        // The same bad.csv is overwritten for each case.
        for (const Bad &b : bad) {
            run = cli({"import", "tenants", "Oak", file("bad.csv", b.csv)});
            QVERIFY2(run.err.contains(b.message), qPrintable(b.message + " / " + run.err));
            QCOMPARE(run.status, 1);
            QCOMPARE(tableRows(database, "Oak"), imported);
        }
    }

    void dataSetsGoToTheControllerAndBackAndReportAsTheScreensDo()
    {
        // The simulator starts on comm 1 and is moved to comm 5 below.
        startSimulator();
        // A building with three units, matching the three tenants of kOakTenants.
        fx->addBuilding("Oak Court", "3");
        const QString setup = fx->path("setup.txt");
        // Kept to check at the end that no command, including --port 5, rewrote setup.txt.
        const QByteArray setupBefore = readFile(setup);
        // The simulator's device moves from comm 1 to comm 5, so only runs with --port 5 reach the
        // controller.
        qputenv("TARVIX_COMM5", qgetenv("TARVIX_COMM1"));
        qputenv("TARVIX_COMM1", "/nonexistent/tty"); // only --port reaches the controller

        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", kOakTenants)}).status, 0);
        QCOMPARE(cli({"import", "codes", "Oak Court", file("c.csv", kOakCodes)}).status, 0);
        QCOMPARE(cli({"import", "settings", "Oak Court", file("s.csv", settingsCsv(true))}).status, 0);

        // For settings and codes: show, export, import the export, then show again; both shows
        // must print the same.
        for (const QString set : {"settings", "codes"}) { // an export imports back to the same values
            const Run shown = cli({"show", set, "Oak Court"});
            QCOMPARE(cli({"export", set, "Oak Court", "-o", fx->path("e.csv")}).status, 0);
            QCOMPARE(cli({"import", set, "Oak Court", fx->path("e.csv")}).status, 0);
            QCOMPARE(cli({"show", set, "Oak Court"}).out, shown.out);
        }
        // The last export, of codes, keeps each code as ="..." and ends lines with CR LF.
        QVERIFY(readFile(fx->path("e.csv")).contains("Maintenance Entry Code 4,=\"567890\"\r\n"));

        for (const QString set : {"settings", "codes", "tenants"}) {
            // Each write's success is reported on standard error. The simulator's last command
            // must be BY, the session's end.
            const Run run = cli({"--port", "5", "write", set, "Oak Court"});
            QCOMPARE(run.err, QStringLiteral("Your data was transferred successfully\n"));
            QCOMPARE(run.status, 0);
            QVERIFY(simulator->commands().endsWith("BY"));
        }
        // The master code of kOakCodes and the third tenant's code both reached the controller's
        // memory.
        QCOMPARE(simulator->memory().specialCodes[0], QByteArray("123456"));
        QCOMPARE(simulator->memory().tenants[2].code, QByteArray("123456"));

        for (const QString set : {"settings", "codes"}) {
            // For settings and codes a read prints exactly what show prints from the database.
            const Run read = cli({"--port", "5", "read", set, "Oak Court"});
            QCOMPARE(read.status, 0);
            QCOMPARE(read.out, cli({"show", set, "Oak Court"}).out);
        }
        const Run tenants = cli({"--port", "5", "read", "tenants", "Oak Court"});
        QCOMPARE(tenants.status, 0);
        const QStringList shown = cli({"show", "tenants", "Oak Court"}).out.split('\n');
        const QStringList read = tenants.out.split('\n');
        QCOMPARE(read.size(), shown.size());
        // Tenant lines are compared by fixed columns over the first three lines. The first four
        // characters match, the next 29 read back as spaces, and the eight from column 33 match
        // show's with each '-' turned into a space.
        for (int i = 0; i < 3; ++i) { // the controller keeps the code and the phone's dialled characters
            // a placeholder is an unused position there, and reads back blank
            QCOMPARE(read[i].left(41), shown[i].left(4) + QString(29, ' ') + shown[i].mid(33, 8).replace('-', ' '));
            // From column 43 on, trimmed, a read matches show's text with its dashes removed.
            QCOMPARE(read[i].mid(43).trimmed(), shown[i].mid(43).remove('-'));
        }

        // Reports made from the database, each compared with its golden file.
        const struct {
            QString set, from, golden;
        } reports[] = {{"tenants", "database", "tenants-database.txt"},
                       {"codes", "database", "specialcodes-full.txt"},
                       {"settings", "database", "settings-full.txt"}};
        for (const auto &r : reports) {
            // The date is taken both before and after the run, so a report saved across midnight
            // still matches one of the two.
            const QDate before = QDate::currentDate();
            const Run run = cli({"report", r.set, "Oak Court", "--from", r.from, "-o", fx->path("r.txt")});
            QCOMPARE(run.status, 0);
            const QByteArray saved = readFile(fx->path("r.txt"));
            QVERIFY2(saved == golden(r.golden, before) || saved == golden(r.golden, QDate::currentDate()), r.golden.toUtf8());
        }

        // A controller's view of other settings, reported as the screen reports a read.
        QCOMPARE(cli({"import", "settings", "Oak Court", file("s.csv", settingsCsv(false))}).status, 0);
        // The plain settings are written to the controller first, so a report from the controller
        // must match settings-none.
        QCOMPARE(cli({"--port", "5", "write", "settings", "Oak Court"}).status, 0);
        const QDate before = QDate::currentDate();
        QCOMPARE(cli({"--port", "5", "report", "settings", "Oak Court", "--from", "controller", "-o", fx->path("r.txt")}).status, 0);
        const QByteArray saved = readFile(fx->path("r.txt"));
        QVERIFY(saved == golden("settings-none.txt", before) || saved == golden("settings-none.txt", QDate::currentDate()));

        // setup.txt was never rewritten, although runs used --port 5.
        QCOMPARE(readFile(setup), setupBefore);
    }

    // A controller changed at its keypad in two tenants and one setting:
    // compare prints exactly those, one per line, and exits with its own status.
    void compareListsEachDifferenceAndExitsWithItsStatus()
    {
        startSimulator();
        fx->addBuilding("Oak Court", "3");
        // Writing and comparing sets no --port, so the default comm 1 reaches the simulator.
        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", kOakTenants)}).status, 0);
        // Right after each write, compare must print nothing and exit 0.
        for (const QString set : {"settings", "codes", "tenants"}) {
            QCOMPARE(cli({"write", set, "Oak Court"}).status, 0);
            const Run same = cli({"compare", set, "Oak Court"});
            QCOMPARE(same.out, QString());
            QCOMPARE(same.status, 0);
        }
        // Direct edits to the simulator's memory stand for keypad changes. The phone is padded
        // with seven zeros to sixteen characters, the most a phone may hold.
        simulator->memory().tenants[0].code = "12:400";
        simulator->memory().tenants[2].phone = "9,5551299" + QByteArray(7, '0');
        simulator->memory().maxCallTime = "30";

        // Each difference goes to standard output as "what: database → controller" and the count
        // to standard error. Status 5 is the one the help gives to compare.
        Run run = cli({"compare", "tenants", "Oak Court"});
        QCOMPARE(run.out, QStringLiteral("1 code: 1203 \u2192 1204\n3 phone: 9,5551234 \u2192 9,5551299\n"));
        QCOMPARE(run.err, QStringLiteral("2 differences\n"));
        QCOMPARE(run.status, 5);
        run = cli({"compare", "settings", "Oak Court"});
        QCOMPARE(run.out, QStringLiteral("maximum call time: 40 \u2192 30\n"));
        QCOMPARE(run.status, 5);
        QCOMPARE(cli({"compare", "codes", "Oak Court"}).status, 0);
        // The codes compare found no difference but still ended its session with BY.
        QVERIFY(simulator->commands().endsWith("BY")); // each compare ends its session

        // A controller that never answers makes compare exit 4 with no partial output.
        startSimulator({.silent = true});
        run = cli({"compare", "codes", "Oak Court"});
        QCOMPARE(run.status, 4);
        QCOMPARE(run.out, QString());
    }

    // Every write and read goes into the history; against it a changes-only
    // write sends the one edited tenant, and the controller then holds the database.
    void historyAndChangesOnlyWrite()
    {
        // Every run here uses the default comm 1.
        startSimulator();
        fx->addBuilding("Oak Court", "3");
        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", kOakTenants)}).status, 0);
        // No write or read is in the history yet, so a changes-only write is refused with status
        // 1.
        Run run = cli({"write", "tenants", "Oak Court", "--changes-only"});
        QVERIFY2(run.err.contains("holds no verified write or full read"), qPrintable(run.err));
        QCOMPARE(run.status, 1);
        // A full write and a codes read become the history's first entries.
        QCOMPARE(cli({"write", "tenants", "Oak Court"}).status, 0);
        QCOMPARE(cli({"read", "codes", "Oak Court"}).status, 0);

        QByteArray edited = kOakTenants;
        // Only the third tenant's code changes, from 123456 to 654321.
        edited.replace(",123456\r\n", ",654321\r\n");
        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", edited)}).status, 0);
        // The command count so far, so only this run's commands are examined.
        const qsizetype before = simulator->commands().size();
        run = cli({"write", "tenants", "Oak Court", "--changes-only"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.startsWith("Differences from the verified write of "), qPrintable(run.err));
        QVERIFY(run.err.contains(": 1 record\n"));
        QList<QByteArray> written;
        // Keeps just the MW commands, the records written.
        for (const QByteArray &command : simulator->commands().mid(before))
            if (command.startsWith("MW"))
                written << command;
        // Exactly one record goes out, for the third tenant, carrying the new code and the padded
        // phone.
        QCOMPARE(written, (QList<QByteArray>{"MW2+6543219,5551234" + QByteArray(7, '0')}));
        QCOMPARE(simulator->memory().tenants[2].code, QByteArray("654321"));
        // After the changes-only write the controller matches the database again.
        QCOMPARE(cli({"compare", "tenants", "Oak Court"}).status, 0);

        // A silent controller on port 1 gives status 4 and leaves a connection entry.
        startSimulator({.silent = true});
        QCOMPARE(cli({"--port", "1", "read", "settings", "Oak Court"}).status, 4);

        run = cli({"history", "Oak Court"});
        QCOMPARE(run.status, 0);
        // History lists the newest entry first, so the failed connection is first and the first
        // full write is last.
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // A refused changes-only write left no entry; a controller that never
        // answered the handshake left the attempt.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].endsWith("Oak Court  connection  connect  not found  Comm 1"), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith("Oak Court  tenants  read  complete  Comm 1"), qPrintable(lines[1]));
        QVERIFY(lines[2].endsWith("Oak Court  tenants  write (changes only)  verified  Comm 1"));
        QVERIFY(lines[3].endsWith("Oak Court  codes  read  complete  Comm 1"));
        QVERIFY(lines[4].endsWith("Oak Court  tenants  write  verified  Comm 1"));

        run = cli({"history", "--csv"});
        QCOMPARE(run.status, 0);
        // A header and one CR LF line per entry: six line ends for five entries.
        QVERIFY(run.out.startsWith("Time,Building,Data set,Action,Result,Via,User,Role,Values\r\n"));
        QCOMPARE(run.out.count("\r\n"), 6);
        // History for an unknown building fails with status 1.
        QCOMPARE(cli({"history", "Elm"}).status, 1);
    }

    // A write killed part-way (the process gone, the power cut) leaves its
    // entry, which reads interrupted, and the controller's list unknown: a
    // changes-only write is refused, not made against a list it may not hold.
    void aKilledWriteReadsInterrupted()
    {
        startSimulator();
        fx->addBuilding("Oak Court", "3");
        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", kOakTenants)}).status, 0);
        // A verified write first, which the changes-only write at the end must not rely on.
        QCOMPARE(cli({"write", "tenants", "Oak Court"}).status, 0);

        // A new simulator replaces the first and stops answering from the second record on.
        startSimulator({.failAfter = 2}); // the second record is never answered
        QStringList options{"--app-dir", fx->folder()};
        if (testsupport::suiteOnServer())
            options << "--db" << database();
        // The writer bypasses runCli, so this process's connections are closed here instead.
        db::Database::closeAll();
        QProcess writer;
        writer.setProgram(QStringLiteral(CLI_PATH));
        writer.setArguments(options + QStringList{"write", "tenants", "Oak Court"});
        int records = 0;
        // Counts MW commands as the simulator receives them and kills the writer on the second.
        // Using the writer as context ties the connection to its lifetime.
        connect(simulator.get(), &sim::Simulator::commandReceived, &writer, [&](const QByteArray &command) {
            if (command.startsWith("MW") && ++records == 2)
                writer.kill(); // SIGKILL: nothing of the program runs after it
        });
        writer.start();
        // QTRY_VERIFY_WITH_TIMEOUT spins this thread's event loop, which also serves the simulator
        // while the writer runs.
        QTRY_VERIFY_WITH_TIMEOUT(writer.state() == QProcess::NotRunning, 30000);
        // A killed process ends as a crash, not a normal exit.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QCOMPARE(records, 2);

        Run run = cli({"history", "Oak Court"});
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // The killed write's entry sits above the earlier verified one and reads interrupted.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].endsWith("Oak Court  tenants  write  interrupted  Comm 1"), qPrintable(lines[0]));
        QVERIFY(lines[1].endsWith("Oak Court  tenants  write  verified  Comm 1"));
        // With the last write interrupted, the controller's list is unknown and the changes-only
        // write is refused.
        run = cli({"write", "tenants", "Oak Court", "--changes-only"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("holds no verified write or full read"), qPrintable(run.err));
    }

    // The same writes and reads through a device server, raw and RFC 2217.
    void dataSetsTravelOverTheNetwork_data()
    {
        // Each row runs the same writes and reads over raw TCP and over RFC 2217.
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("raw TCP") << false;
        QTest::newRow("RFC 2217") << true;
    }
    void dataSetsTravelOverTheNetwork()
    {
        QFETCH(bool, rfc2217);
        startSimulator();
        // The front relays network connections to the simulator's device; the flag selects RFC
        // 2217.
        front = std::make_unique<sim::TcpFront>(simulator->devicePath(), rfc2217);
        // Port 0 lets the system choose a free port; address() gives the HOST:PORT passed with
        // --network.
        QVERIFY(front->listen(0));
        // TARVIX_COMM1 now points nowhere, so a run that used the serial port instead of the
        // network would fail.
        qputenv("TARVIX_COMM1", "/nonexistent/tty"); // only the network reaches the controller
        fx->addBuilding("Oak Court", "3");
        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", kOakTenants)}).status, 0);
        QCOMPARE(cli({"import", "codes", "Oak Court", file("c.csv", kOakCodes)}).status, 0);
        QCOMPARE(cli({"import", "settings", "Oak Court", file("s.csv", settingsCsv(true))}).status, 0);
        QStringList network{"--network", front->address()};
        if (rfc2217)
            network << "--rfc2217";

        for (const QString set : {"settings", "codes", "tenants"}) {
            const Run run = cli(QStringList{"write", set, "Oak Court"} + network);
            QCOMPARE(run.err, QStringLiteral("Your data was transferred successfully\n"));
            QCOMPARE(run.status, 0);
            QVERIFY(simulator->commands().endsWith("BY"));
        }
        QCOMPARE(simulator->memory().specialCodes[0], QByteArray("123456"));
        QCOMPARE(simulator->memory().tenants[2].code, QByteArray("123456"));
        // Over RFC 2217 the front records the port settings the program asked for. Raw TCP carries
        // none, so the default stays.
        QCOMPARE(front->portSettings(), (rfc2217 ? sim::PortSettings{9600, 8, 1, 1, 1} : sim::PortSettings{}));

        for (const QString set : {"settings", "codes"}) {
            const Run read = cli(QStringList{"read", set, "Oak Court"} + network);
            QCOMPARE(read.status, 0);
            QCOMPARE(read.out, cli({"show", set, "Oak Court"}).out);
        }
        const Run tenants = cli(QStringList{"read", "tenants", "Oak Court"} + network);
        QCOMPARE(tenants.status, 0);
        // Tenant reads are compared by line count only, as their columns differ from show's.
        QCOMPARE(tenants.out.count('\n'), cli({"show", "tenants", "Oak Court"}).out.count('\n'));
    }

    // A peer that lies or drips never gets a write called successful or a read stored as the controller's.
    void hostileRepliesAreNeverSuccess()
    {
        fx->addBuilding("Oak Court", "3");
        // Tenants are in the database before any simulator runs.
        QCOMPARE(cli({"import", "tenants", "Oak Court", file("t.csv", kOakTenants)}).status, 0);
        // "HI", "MW0+", "MW1+": the second record's acknowledgement comes twice and the third record is lost.
        startSimulator({.extraAckAfter = 3});
        // The doubled acknowledgement must not be taken as success, so the write reports it was
        // not verified.
        Run run = cli({"write", "tenants", "Oak Court"});
        QCOMPARE(run.err, QStringLiteral("The Tarvix did not verify that your transmission was successful\n"));
        QCOMPARE(run.status, 1);
        // The third tenant still has the simulator's starting code, not 123456.
        QCOMPARE(simulator->memory().tenants[2].code, QByteArray("000000"));

        // Each character a fifth of a second apart: the handshake's three arrive in time, a settings block does not.
        startSimulator({.dripMs = 200});
        // The slowed characters make the settings read time out with status 4.
        run = cli({"read", "settings", "Oak Court"});
        QCOMPARE(run.err, QStringLiteral("The Tarvix is not responding\n"));
        QCOMPARE(run.status, 4);
        // A failed read prints nothing, so no partial settings appear as the controller's.
        QVERIFY(run.out.isEmpty());
        // History lists newest first: the read that was not understood, then the write that failed
        // at a record.
        const QStringList lines = cli({"history", "Oak Court"}).out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).endsWith("Oak Court  settings  read  not understood  Comm 1"), qPrintable(lines.value(0)));
        QVERIFY2(lines.value(1).contains("tenants  write  not verified at record"), qPrintable(lines.value(1)));

        // A tenant whose name runs past its place is refused before anything goes out.
        // (a row changed by another tool: the screens and the import would not take it)
        startSimulator();
        // A 29-character name written straight into the database.
        fx->setTenants("Oak Court", {{"1", QString(29, 'N'), "1A", "5550301", "4321"}});
        run = cli({"write", "tenants", "Oak Court"});
        QVERIFY2(run.err.contains("the name or unit is longer than its place"), qPrintable(run.err));
        QCOMPARE(run.status, 1);
        // The new simulator received no command at all.
        QVERIFY(simulator->commands().isEmpty());
    }

    void controllerRefusalsAndSilence()
    {
        // Oak gets no tenant import, so its list is still as the fixture made it.
        fx->addBuilding("Oak");
        // A list that still starts with its hint row has not been started: nothing is sent.
        Run run = cli({"write", "tenants", "Oak"});
        QCOMPARE(run.err, QStringLiteral("The tenant list of \"Oak\" has not been started\n"));
        QCOMPARE(run.status, 1);

        // A four-digit master code, the shortest allowed.
        QCOMPARE(cli({"import", "codes", "Oak", file("c.csv", "Entry,Code\nMaster Entry Code,1234\n")}).status, 0);
        // A simulator answering as a modem, with a short dial delay.
        startSimulator({.modem = true, .dialDelayMs = 10});
        // The number's spaces and dash are dropped before dialling, as lastDialed shows.
        run = cli({"read", "codes", "Oak", "--modem", " 9,555-0100 "});
        QCOMPARE(run.status, 0);
        QCOMPARE(simulator->modem().lastDialed(), QByteArray("9,5550100"));
        // The new simulator was never written to, so its master code reads back blank.
        QVERIFY(run.out.startsWith("Master Entry Code: \n"));

        // A reply that is not the expected one makes the write unverified, with status 1.
        startSimulator({.wrongReply = QByteArray("NO\r")});
        run = cli({"write", "codes", "Oak"});
        QCOMPARE(run.err, QStringLiteral("The Tarvix did not verify that your transmission was successful\n"));
        QCOMPARE(run.status, 1);

        startSimulator({.silent = true});
        // A controller that never answers is named by its port on the serial line.
        run = cli({"read", "codes", "Oak"});
        QCOMPARE(run.err, QStringLiteral("Tarvix not found on Comm 1\n"));
        QCOMPARE(run.status, 4);
        // The same silent simulator reached through the network is named by its address.
        front = std::make_unique<sim::TcpFront>(simulator->devicePath(), false);
        QVERIFY(front->listen(0));
        run = cli({"read", "codes", "Oak", "--network", front->address()});
        QCOMPARE(run.err, "Tarvix not found at " + front->address() + "\n");
        QCOMPARE(run.status, 4);

        // A rule refuses before the line is touched.
        run = cli({"import", "codes", "Oak", file("c.csv", "Entry,Code\nMaster Entry Code,12\n")});
        // The import is refused before anything is sent, with the file path, the row and the rule
        // in the message.
        QCOMPARE(run.err, fx->path("c.csv") + " row 2, Master Entry Code: The Master Entry Code must be from four to six digits long\n");
        QCOMPARE(run.status, 1);
    }
};

// QCoreApplication provides the event loop that QProcess, the simulator and qWaitFor need. qExec
// runs every private slot and returns the number of failures.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    CliTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli.moc"
