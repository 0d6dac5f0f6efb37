// A simulated fleet: twenty controllers, each behind its own device server on
// loopback, served by this test's event loop, some of them faulty; tarvix-cli
// checks and writes them as a process, in parallel, and what it says is held
// against what each controller's memory really holds.
#include "sim/fleet.h"
#include "sim/simulator.h"
#include "support/appfixture.h"
#include "support/programrun.h"
#include "fleet/fleetcheck.h"
#include "fleet/fleetrunner.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using testsupport::AppFixture;

namespace {

using Run = testsupport::ProgramRun;

const QByteArray kCodes = "Entry,Code\n"
                          "Master Entry Code,123456\n"
                          "Maintenance Entry Code 1,2345\n"
                          "Maintenance Entry Code 2,\n"
                          "Maintenance Entry Code 3,\n"
                          "Maintenance Entry Code 4,\n"
                          "Maintenance Entry Code 5,\n";

QString name(int i) { return QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')); }

// Building -> its Result column, from check --csv.
QMap<QString, QString> verdicts(const QString &csv)
{
    QMap<QString, QString> all;
    const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].trimmed().split(QLatin1Char(','));
        all[cells.value(0)] = cells.value(1);
    }
    return all;
}

} // namespace

class FleetTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<sim::Fleet> fleet;

    Run cli(const QStringList &args)
    {
        db::Database::closeAll();
        return testsupport::runProgram(QStringLiteral(CLI_PATH), QStringList{"--app-dir", fx->folder()} + args,
                                       QProcessEnvironment::systemEnvironment(), std::chrono::minutes(2));
    }

    QString file(const QString &fileName, const QByteArray &bytes)
    {
        QFile f(fx->path(fileName));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        QFile setup(fx->path("setup.txt"));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("CommPort=1\r\n" + fx->path("default.txt").toUtf8() + "\r\n");
        qputenv("TARVIX_COMM1", "/nonexistent/tty"); // only the network reaches a controller
    }
    void cleanup()
    {
        fleet.reset();
        fx.reset();
        qunsetenv("TARVIX_COMM1");
    }

    void fleetArgumentsAreCheckedBeforeAnythingStarts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("no --tcp") << QStringList{"--controllers", "3"} << "--controllers N needs --tcp PORT";
        QTest::newRow("no number") << QStringList{"--tcp", "0", "--controllers", "x"}
                                   << "--controllers needs a number from 1 to 1000, not \"x\"";
        QTest::newRow("fault past the fleet") << QStringList{"--tcp", "0", "--controllers", "2", "--fault", "2:--silent"}
                                              << "--fault names controller 2 of 2 (they count from 0)";
        QTest::newRow("fault without index") << QStringList{"--tcp", "0", "--controllers", "2", "--fault", "--silent"}
                                             << "--fault takes I:FLAGS, not \"--silent\"";
        QTest::newRow("fault without a fleet") << QStringList{"--fault", "0:--silent"}
                                               << "--state-dir and --fault go with --controllers N";
        QTest::newRow("a fault the simulator does not know")
            << QStringList{"--tcp", "0", "--controllers", "2", "--fault", "1:--sleepy"} << "controller 1: Unknown option 'sleepy'.";
    }
    void fleetArgumentsAreCheckedBeforeAnythingStarts()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const sim::FleetArguments parsed = sim::takeFleetArguments(QStringList{"tarvix-sim"} + args);
        QString problem = parsed.error;
        if (problem.isEmpty()) {
            sim::Fleet controllers;
            controllers.start(parsed, &problem);
        }
        QCOMPARE(problem, error);
    }

    // Twenty controllers, every one of which holds (or held) what the
    // database does; the faults alone decide which of them may say "same".
    void checkAllSaysSameOnlyWhereEveryDataSetMatched()
    {
        // Controller: its own faults, what is changed in its memory after the
        // write, and what the check must say.
        struct Case {
            QString faults;
            std::function<void(sim::Memory &)> change;
            QString verdict;
        };
        QList<Case> cases;
        for (int i = 0; i < 12; ++i)
            cases << Case{{}, {}, "same"};
        cases << Case{"--hangup-after 4", {}, "not reachable"}                   // 12: drops after "ER"
              << Case{"--silent", {}, "not reachable"}                           // 13
              << Case{"--wrong-reply OK\\r --wrong-reply-all", {}, "not understood"} // 14: garbage to every read
              << Case{"--noise", {}, "not understood"}                           // 15: "~#" before every reply
              << Case{"--fail-after 3", {}, "not reachable"}                    // 16: "ER" goes unanswered
              << Case{{}, [](sim::Memory &m) { m.specialCodes[0] = "999999"; }, "differs"}
              << Case{{}, [](sim::Memory &m) { m.tenants[1].code = "555555"; }, "differs"}
              << Case{{}, [](sim::Memory &m) { m.facilityCodes[0] = "123"; }, "differs"};
        QCOMPARE(cases.size(), 20);

        QStringList args{"tarvix-sim", "--tcp", "0", "--controllers", "20", "--latency", "1"};
        for (int i = 0; i < cases.size(); ++i)
            if (!cases[i].faults.isEmpty())
                args << "--fault" << QStringLiteral("%1:%2").arg(i).arg(cases[i].faults);
        const sim::FleetArguments parsed = sim::takeFleetArguments(args);
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        fleet = std::make_unique<sim::Fleet>();
        QString error;
        QVERIFY2(fleet->start(parsed, &error), qPrintable(error));
        const QStringList addresses = fleet->addresses();

        const QList<QStringList> tenantRows{{"1", "Ann", "1A", "5550100", "1203"}, {"2", "Bo", "1B", "5550101", "2203"}};
        for (int i = 0; i < 22; ++i) {
            fx->addBuilding(name(i), "2");
            fx->setTenants(name(i), tenantRows);
            QCOMPARE(cli({"import", "codes", name(i), file("c.csv", kCodes)}).status, 0);
        }
        for (int i = 0; i < 20; ++i) {
            const Run set = cli({"connection", name(i), "--network", addresses[i]});
            QCOMPARE(set.status, 0);
            QCOMPARE(set.out.trimmed(), QStringLiteral("network ") + addresses[i]);
        }
        QCOMPARE(cli({"connection", name(20), "--none"}).out.trimmed(), QStringLiteral("none"));
        // B21: a device server that is not there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        QCOMPARE(cli({"connection", name(21), "--network", nowhere}).status, 0);

        // The database's values go to the fault-free controllers, many at once...
        QStringList good;
        for (int i = 0; i < 12; ++i)
            good << name(i);
        good << name(17) << name(18) << name(19);
        for (const QString set : {"settings", "codes", "tenants"}) {
            const Run write = cli(QStringList{"write", set} + good + QStringList{"--parallel", "8"});
            QCOMPARE(write.err.trimmed(), QStringLiteral("15 of 15 written and verified"));
            QCOMPARE(write.status, 0);
        }
        // ...and the faulty ones are given the very same memory, so only their faults can tell them apart.
        for (int i = 0; i < cases.size(); ++i) {
            if (i >= 12 && i < 17)
                fleet->controller(i).memory() = fleet->controller(0).memory();
            if (cases[i].change)
                cases[i].change(fleet->controller(i).memory());
        }

        const Run check = cli({"check", "--all", "--parallel", "8", "--csv"});
        QCOMPARE(check.status, 4);
        const QMap<QString, QString> said = verdicts(check.out);
        QCOMPARE(said.size(), 21); // B20 has no way set
        for (int i = 0; i < cases.size(); ++i)
            QVERIFY2(said.value(name(i)) == cases[i].verdict,
                     qPrintable(name(i) + ": " + said.value(name(i)) + "\n" + check.out));
        QCOMPARE(said.value(name(21)), QStringLiteral("not reachable"));
        QVERIFY(check.out.contains("B17,differs,0,1,0,"));
        QVERIFY(check.out.contains("B18,differs,0,0,1,"));
        // Every session that was started was ended.
        for (int i : {0, 11, 14, 15, 17})
            QVERIFY2(fleet->controller(i).commands().endsWith("BY"), qPrintable(name(i)));

        // Only differences: status 5; all the same: 0.
        QCOMPARE(cli({"check", name(0), name(17)}).status, 5);
        QCOMPARE(cli({"check", name(0), name(1), name(2)}).status, 0);
        // Every read is in the history.
        const Run history = cli({"history", name(17), "--csv"});
        QCOMPARE(history.out.count(QStringLiteral(",read,")), 6);

        // The way set is the one read uses when none is given.
        const Run read = cli({"read", "codes", name(17)});
        QCOMPARE(read.status, 0);
        QVERIFY(read.out.contains("999999"));

        // Writing the differing ones puts them right; an unreachable one fails the run.
        const Run mend = cli({"write", "codes", name(17), name(21)});
        QCOMPARE(mend.status, 4);
        QVERIFY(mend.out.contains(name(17) + ": verified"));
        QVERIFY(mend.out.contains(name(21) + ": not reachable"));
        QCOMPARE(fleet->controller(17).memory().specialCodes[0], QByteArray("123456"));

        // One value set in several buildings keeps each one's other values.
        const QByteArray maintenance = fleet->controller(1).memory().specialCodes[1];
        const Run one = cli({"write", "codes", name(0), name(1), "--set", "Master Entry Code=654321"});
        QCOMPARE(one.status, 0);
        for (int i : {0, 1}) {
            QCOMPARE(fleet->controller(i).memory().specialCodes[0], QByteArray("654321"));
            QCOMPARE(fleet->controller(i).memory().specialCodes[1], maintenance);
        }
        QVERIFY(cli({"show", "codes", name(1)}).out.contains("654321"));
        QCOMPARE(fleet->controller(2).memory().specialCodes[0], QByteArray("123456"));

        // The value is checked by its box's own rules before any line is touched; the screen's name serves too.
        const qsizetype sent = fleet->controller(0).commands().size();
        const Run letter = cli({"write", "codes", name(0), name(1), "--set", "master entry code=65a321"});
        QCOMPARE(letter.status, 1);
        QCOMPARE(letter.err.trimmed(), QStringLiteral("Master Entry Code: This digit must be a number from 0 - 9"));
        QCOMPARE(fleet->controller(0).commands().size(), sent);
        const Run pbx = cli({"write", "settings", name(0), "--set", "PBX Number=9*1"});
        QCOMPARE(pbx.status, 0);
        QVERIFY(fleet->controller(0).commands().size() > sent && fleet->controller(0).commands().endsWith("BY"));
        QVERIFY(fleet->controller(0).memory().pbxNumber != fleet->controller(1).memory().pbxNumber);
        QVERIFY(cli({"show", "settings", name(0)}).out.contains("9*1"));
    }

    // Buildings reached through the modem share its port: one call at a
    // time, while the network's buildings run beside them and each other.
    void modemBuildingsGoOneAtATimeWhileNetworkOnesOverlap()
    {
        sim::Simulator modem({.modem = true, .dialDelayMs = 100});
        QString error;
        const QString device = modem.start(&error);
        QVERIFY2(!device.isEmpty(), qPrintable(error));
        qputenv("TARVIX_COMM1", device.toUtf8());
        const sim::FleetArguments parsed =
            sim::takeFleetArguments({"tarvix-sim", "--tcp", "0", "--controllers", "2", "--latency", "40"});
        fleet = std::make_unique<sim::Fleet>();
        QVERIFY2(fleet->start(parsed, &error), qPrintable(error));

        struct Span {
            qint64 begun = -1, ended = -1;
            fleet::Verdict verdict = fleet::Verdict::NotBegun;
        };
        QList<fleet::Snapshot> snapshots;
        for (int i = 0; i < 4; ++i) {
            fleet::Snapshot s;
            s.building = QStringLiteral("%1%2").arg(i < 2 ? "M" : "N").arg(i % 2);
            s.tenantRecords = 2;
            if (i < 2) {
                s.way.dial = QStringLiteral("555010%1").arg(i);
            } else {
                const QStringList hostPort = fleet->addresses()[i - 2].split(':');
                s.way.network = comm::NetworkAddress{hostPort[0], quint16(hostPort[1].toUInt()), false};
            }
            snapshots << s;
        }
        QElapsedTimer clock;
        clock.start();
        std::vector<Span> spans(4); // each written by its own worker only
        fleet::Runner runner(4);
        for (int i = 0; i < 4; ++i)
            runner.add(snapshots[i].building, snapshots[i].way.throughModem(),
                       [&, i](comm::ControllerLink &line, const std::function<bool()> &cancelled) {
                           spans[size_t(i)].begun = clock.elapsed();
                           spans[size_t(i)].verdict = fleet::checkController(line, snapshots[i], cancelled).verdict;
                           spans[size_t(i)].ended = clock.elapsed();
                       });
        QEventLoop loop;
        connect(&runner, &fleet::Runner::allFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
        runner.start();
        loop.exec();
        QCOMPARE(runner.finishedCount(), 4);
        for (const Span &span : spans) // every controller was reached and read
            QVERIFY(span.verdict == fleet::Verdict::Same || span.verdict == fleet::Verdict::Differs);
        auto overlap = [&](int a, int b) {
            return spans[size_t(a)].begun < spans[size_t(b)].ended && spans[size_t(b)].begun < spans[size_t(a)].ended;
        };
        QVERIFY(!overlap(0, 1));
        QVERIFY(overlap(2, 3));
        QVERIFY(overlap(0, 2) && overlap(0, 3));
        QCOMPARE(modem.modem().lastDialed(), QByteArray("5550101"));
    }
};

QTEST_GUILESS_MAIN(FleetTest)
#include "tst_fleet.moc"
