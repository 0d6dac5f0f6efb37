// The program's transfers against the line's own time: tarvix-sim paced at
// 9600 baud (10 bit times a character, both directions, no think time) and
// the very functions the screens call. Then 1,000 handshakes unpaced, for the
// time the program adds to each exchange.
// Budgets: 250 tenants written and read within 2% of their line time (the
// settings and special codes are held to the same); an exchange adds under
// 0.2 ms at the median and 1 ms at the 99th percentile.
#include "app/sessionstate.h"
#include "link/connection.h"
#include "support/benchtable.h"
#include "link/exchange.h"
#include "settings/settingsrules.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenanttransfer.h"
#include "ui/scriptedseam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream &out = bench::detail();
constexpr double kBaud = 9600;
// The program may add 2% to the wire's own time.
constexpr double kLineTimeBudget = 1.02;
bool g_withinBudget = true;

// A simulator in its own process; its first line of output is its device.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(TARVIX_SIM_PROGRAM));
        m_process.setArguments(arguments);
        m_process.start();
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
            if (m_process.canReadLine())
                loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!m_process.canReadLine())
            loop.exec();
        device = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~SimulatorProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }
    QString device;

private:
    QProcess m_process;
};

void connectTo(comm::ControllerLink &line, const QString &device)
{
    qputenv("TARVIX_COMM1", device.toUtf8());
    if (comm::connectController(line, 1, std::nullopt) != comm::ConnectOutcome::Connected) {
        out << "no controller on " << device << "\n";
        out.flush();
        std::exit(1);
    }
}

// One measured transfer against the line time of its characters.
void report(const QString &what, qint64 nanoseconds, qint64 charactersOut, qint64 charactersIn)
{
    const double measured = nanoseconds / 1e9;
    const double lineTime = double(charactersOut + charactersIn) * 10.0 / kBaud;
    const double ratio = measured / lineTime;
    out << QStringLiteral("%1: %2 s measured, %3 s line time of %4 characters\n")
               .arg(what)
               .arg(measured, 0, 'f', 3)
               .arg(lineTime, 0, 'f', 3)
               .arg(charactersOut + charactersIn);
    out.flush();
    const bool within = bench::row(what + QStringLiteral(" at 9600 baud"),
                                   QStringLiteral("%1 × line time (%2 s)").arg(ratio, 0, 'f', 3).arg(measured, 0, 'f', 2),
                                   QStringLiteral("%1 × line time").arg(kLineTimeBudget), ratio / kLineTimeBudget);
    g_withinBudget = g_withinBudget && within;
}

QStringList fullTenantList()
{
    QStringList lines;
    for (int i = 1; i <= 250; ++i) {
        const QString phone = i <= 2 ? QStringLiteral("9,1-800-555-0100,,123456789012345") : QStringLiteral("1-800-555-0123456");
        lines << tenants::TenantListLine({QString::number(i), QStringLiteral("Tenant %1").arg(i), QString::number(100 + i),
                                          phone, QString::number(100000 + i)});
    }
    return lines;
}

void transfers()
{
    SimulatorProcess simulator({QStringLiteral("--baud"), QStringLiteral("9600")});
    comm::ControllerLink line;
    connectTo(line, simulator.device);
    QElapsedTimer clock;

    const QStringList lines = fullTenantList();
    qint64 written = 0;
    for (int record = 0; record < lines.size(); ++record)
        written += tenants::tenantWriteMessage(record, lines[record]).size();
    clock.start();
    const tenants::WriteOutcome outcome = tenants::writeTenantRecords(line, lines, int(lines.size()));
    report(QStringLiteral("250 tenants written"), clock.nsecsElapsed(), written, 3 * 250);
    if (outcome != tenants::WriteOutcome::Verified) {
        out << "the write was not verified: its time means nothing\n";
        g_withinBudget = false;
    }

    qint64 requested = 0, replied = 0;
    for (int record = 0; record < 250; ++record) {
        requested += tenants::tenantReadRequest(record).size();
        replied += tenants::tenantReplyLength(record);
    }
    QStringList read;
    clock.restart();
    tenants::readTenantRecords(line, 250, read);
    report(QStringLiteral("250 tenants read"), clock.nsecsElapsed(), requested, replied);

    settings::SettingsValues values;
    values.relayTimes = {"05", "10", "15", "20"};
    values.facilityCodes.fill(QStringLiteral("255"));
    values.relayCode = "72";
    values.pbxNumber = "9";
    values.maxCallTime = "40";
    values.securityCode = "502917";
    clock.restart();
    settings::sendSettings(line, values);
    report(QStringLiteral("settings written"), clock.nsecsElapsed(), 51 + 27, 3 + 3);
    clock.restart();
    settings::readBlock1(line, values);
    settings::readBlock2(line, values);
    report(QStringLiteral("settings read"), clock.nsecsElapsed(), 3 + 3, 49 + 25);

    const specialcodes::Codes codes{"123456", "2345", "34567", "", "", "999999"};
    clock.restart();
    specialcodes::sendCodes(line, codes);
    report(QStringLiteral("special codes written"), clock.nsecsElapsed(), 38, 3);
    clock.restart();
    specialcodes::readCodes(line);
    report(QStringLiteral("special codes read"), clock.nsecsElapsed(), 2, 37);
}

void latency()
{
    SimulatorProcess simulator({});
    comm::ControllerLink line;
    connectTo(line, simulator.device);
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < 1000; ++i) {
        clock.start();
        const QString reply = comm::exchange(line, QStringLiteral("HI"), 3);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (reply != comm::kAcknowledgement) {
            out << "handshake " << i << " was not answered\n";
            g_withinBudget = false;
            return;
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p99 = times[times.size() * 99 / 100];
    const bool medianWithin = bench::timeRow(QStringLiteral("time an exchange adds, median of 1,000 unpaced"), median, 0.2);
    const bool p99Within = bench::timeRow(QStringLiteral("time an exchange adds, 99th percentile"), p99, 1.0);
    g_withinBudget = g_withinBudget && medianWithin && p99Within;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    ui::ScriptedSeam seam; // the waits listen for the program's end through the seam
    transfers();
    latency();
    out.flush();
    return g_withinBudget ? 0 : 1;
}
