// A check of many buildings against one building's line time: N buildings
// (100 unless TARVIX_BENCH_FLEET says otherwise) of 250 tenants, each behind
// its own simulated device server paced at 9600 baud, checked 8 at a time by
// tarvix-cli. With 8 lines at once the physical limit is ceil(N / 8) rounds
// of one building's check; the budget is 1.2 times that, and the tool's
// resident memory under 200 MB. Before that, one building through the fleet
// path against the same reads as its own screens make them, on one paced
// line: within 1.02 ×.
#include "fleet/fleetcheck.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "support/benchtable.h"
#include "support/simulatorprocess.h"
#include "tenants/tenanttransfer.h"
#include "ui/scriptedseam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// Lines checked at once by the fleet check; with the default 100 buildings, 100 / 8 = 12.5 gives
// 13 rounds below.
constexpr int kParallel = 8;
constexpr int kTenants = 250;

// Lives for the whole program and is passed as --app-dir to every tarvix-cli run, so all of them
// work on one database; the tenant CSV is written into it as well.
QTemporaryDir folder;

// Runs tarvix-cli and blocks with no timeout until it ends, so a hung tool stalls the benchmark;
// standard output is read only when `out` is given, and the exit code is returned.
int cli(const QStringList &args, QString *out = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(TARVIX_CLI_PROGRAM), QStringList{"--app-dir", folder.path()} + args);
    process.waitForFinished(-1);
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}

// Pads to three digits: name(7) gives "B007" and name(123) gives "B123"; a wider number keeps all
// of its digits.
QString name(int i) { return QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')); }

// One building of 250 tenants on a line paced at 9600 baud: connected, its
// settings, special codes and tenants read, the session ended, once as the
// screens do it and once by fleet::checkController; each twice, alternately,
// the better run counting.
bool oneBuildingThroughTheFleetPath()
{
    ui::ScriptedSeam seam; // the line's waits ask it whether the program is ending
    bench::SimulatorProcess simulator(QStringLiteral(TARVIX_SIM_PROGRAM), {QStringLiteral("--baud"), QStringLiteral("9600")});
    // Set before any connect below, so each run's port 1 is this simulator's device.
    qputenv("TARVIX_COMM1", simulator.device.toUtf8());
    fleet::Snapshot snapshot;
    snapshot.building = name(0);
    snapshot.tenantRecords = kTenants;
    // Starts far above any real time, so the first run of each path always replaces it.
    double screens = 1e18;
    double fleetPath = 1e18;
    // Runs 0 and 2 read as the screens do and runs 1 and 3 check through the fleet path, so each
    // path gets two alternating runs and keeps its better one.
    for (int run = 0; run < 4; ++run) {
        comm::ControllerLink line;
        QElapsedTimer clock;
        clock.start();
        if (run % 2 == 0) {
            if (comm::connectController(line, 1, std::nullopt) != comm::ConnectOutcome::Connected) {
                bench::detail() << "no controller on " << simulator.device << "\n";
                return false;
            }
            settings::SettingsValues held;
            QStringList lines;
            // The && chain stops at the first failed read; the comma makes readCodes count as true
            // whatever it returns, and exactly 250 tenant lines are required.
            const bool read = settings::readBlock1(line, held) && settings::readBlock2(line, held) &&
                              (specialcodes::readCodes(line), true) && tenants::readTenantRecords(line, kTenants, lines) &&
                              lines.size() == kTenants;
            // The session is closed inside the timed span, before `read` is tested, so failed runs
            // close their line too.
            comm::endSessionAndClose(line);
            if (!read) {
                bench::detail() << "the screens' read failed\n";
                return false;
            }
            screens = std::min(screens, clock.nsecsElapsed() / 1e6);
        } else {
            const fleet::CheckResult result = fleet::checkController(line, snapshot);
            // A building that differs is still a finished check; only the time of the whole check
            // is measured here.
            if (result.verdict != fleet::Verdict::Same && result.verdict != fleet::Verdict::Differs) {
                bench::detail() << "the fleet path's check: " << fleet::verdictText(result.verdict) << " " << result.detail
                                << "\n";
                return false;
            }
            fleetPath = std::min(fleetPath, clock.nsecsElapsed() / 1e6);
        }
    }
    // For example, 1010 ms through the fleet path against 1000 ms through the screens gives 1.010,
    // which is 0.990 of the 1.02 limit.
    const double ratio = fleetPath / screens;
    return bench::row(QStringLiteral("one building of %1 tenants checked through the fleet path against its screens' "
                                     "reads, 9600 baud")
                          .arg(kTenants),
                      QStringLiteral("%1 × (%2 against %3)")
                          .arg(ratio, 0, 'f', 3)
                          .arg(bench::milliseconds(fleetPath), bench::milliseconds(screens)),
                      QStringLiteral("1.02 ×"), ratio / 1.02);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int buildings = qEnvironmentVariableIsSet("TARVIX_BENCH_FLEET") ? qEnvironmentVariableIntValue("TARVIX_BENCH_FLEET") : 100;
    // Runs before the fleet simulator starts, so that process takes no share of this timing.
    const bool oneWithin = oneBuildingThroughTheFleetPath();

    QProcess simulator;
    simulator.setProgram(QStringLiteral(TARVIX_SIM_PROGRAM));
    simulator.setArguments({"--tcp", "0", "--controllers", QString::number(buildings), "--baud", "9600"});
    // On Linux the simulator gets SIGTERM when its parent dies, so a crashed benchmark does not
    // leave it running.
    simulator.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    simulator.start();
    QStringList addresses;
    // Each wait lasts up to 10 s; reading stops once there is one address per building or when a
    // wait ends with no output.
    while (addresses.size() < buildings && simulator.waitForReadyRead(10000))
        while (simulator.canReadLine())
            addresses << QString::fromUtf8(simulator.readLine()).trimmed();
    if (addresses.size() < buildings) {
        bench::detail() << "the simulated fleet did not start\n";
        return 1;
    }

    // Each row uses the tenant number three times; for t = 7 the row is "7,Tenant
    // 7,7,5550007,100007".
    QByteArray csv = "ID,Name,Unit,Phone,Code\r\n";
    for (int t = 1; t <= kTenants; ++t)
        csv += QStringLiteral("%1,Tenant %1,%1,555%2,%3\r\n").arg(t).arg(t, 4, 10, QLatin1Char('0')).arg(100000 + t).toUtf8();
    QFile list(folder.filePath("tenants.csv"));
    list.open(QIODevice::WriteOnly);
    list.write(csv);
    list.close();
    bench::detail() << "setting up " << buildings << " buildings\n";
    // Flushed so the message is shown before the long setup, which runs three tool processes per
    // building.
    bench::detail().flush();
    for (int i = 0; i < buildings; ++i) {
        cli({"add-building", name(i), "--address", "1 Main St", "--phone", "5550100", "--units", QString::number(kTenants),
             "--manager", "M", "--mgr-phone", "5550101"});
        cli({"import", "tenants", name(i), list.fileName()});
        // Building i is paired with the i-th address the simulator printed.
        cli({"connection", name(i), "--network", addresses[i]});
    }

    QElapsedTimer clock;
    clock.start();
    cli({"check", name(0)});
    // Includes the tool's process start, just as each building in the run of all does.
    const double one = double(clock.elapsed());
    bench::detail() << "one building's check: " << one << " ms\n";

    const int rounds = int(std::ceil(double(buildings) / kParallel));
    QString out;
    clock.restart();
    cli({"check", "--all", "--parallel", QString::number(kParallel), "--csv"}, &out);
    const double all = double(clock.elapsed());
    bench::detail() << "all " << buildings << ": " << all << " ms; " << rounds << " rounds of one: " << rounds * one << " ms\n";
    // Counts lines of output less one, taken as the CSV header.
    const int checked = int(out.count(QLatin1Char('\n'))) - 1;
    if (checked != buildings)
        bench::detail() << "only " << checked << " rows\n";

    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double megabytes = double(usage.ru_maxrss) / 1024.0;

    // For example, 13 rounds of a 2000 ms check give a limit of 1.2 × 13 × 2000 = 31,200 ms.
    bool good = bench::row(QStringLiteral("check %1 buildings of %2 tenants, %3 at once, 9600 baud").arg(buildings).arg(kTenants).arg(kParallel),
                           bench::milliseconds(all),
                           QStringLiteral("< 1.2 × %1 rounds of one (%2)").arg(rounds).arg(bench::milliseconds(1.2 * rounds * one)),
                           all / (1.2 * rounds * one));
    good &= bench::row(QStringLiteral("check of many: the tool's resident memory"), QStringLiteral("%1 MB").arg(megabytes, 0, 'f', 1),
                       QStringLiteral("< 200 MB"), megabytes / 200.0);
    simulator.terminate();
    simulator.waitForFinished(2000);
    // Succeeds only if both the fleet figures and the single-building comparison are within their
    // limits.
    return good && oneWithin ? 0 : 1;
}
