// The program's transfers against the line's own time: tarvix-sim paced at
// 9600 baud (10 bit times a character, both directions, no think time) and
// the very functions the screens call. Then the tenant list again through the
// simulator's loopback device server, raw TCP and RFC 2217, against the same
// paced line. Then 1,000 handshakes unpaced, for the time the program adds
// to each exchange.
// Budgets: 250 tenants written and read within 2% of their line time, on the
// cable and over each network way (the
// settings and special codes are shown beside their line time, without a
// budget); an exchange adds under 0.2 ms at the median and 1 ms at the 99th
// percentile.
#include "support/simulatorprocess.h"
#include "app/sessionstate.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "settings/settingsrules.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "support/benchtable.h"
#include "support/linetransfer.h"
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
#include <functional>
#include <limits>
#include <cstdio>

namespace {

QTextStream &out = bench::detail();
bool g_withinBudget = true;

// A simulator in its own process; its first line of output is its device.
class SimulatorProcess : public bench::SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList &arguments)
        : bench::SimulatorProcess(QStringLiteral(TARVIX_SIM_PROGRAM), arguments)
    {
    }
};

// `rfc2217` set: `device` is the device server's HOST:PORT.
void connectTo(comm::ControllerLink &line, const QString &device, std::optional<bool> rfc2217 = std::nullopt)
{
    comm::ConnectOutcome outcome = comm::ConnectOutcome::NotFound;
    if (rfc2217) {
        std::optional<comm::NetworkAddress> address = comm::parseHostPort(device);
        if (address) {
            address->rfc2217 = *rfc2217;
            outcome = comm::connectController(line, *address);
        }
    } else {
        qputenv("TARVIX_COMM1", device.toUtf8());
        outcome = comm::connectController(line, 1, std::nullopt);
    }
    if (outcome != comm::ConnectOutcome::Connected) {
        out << "no controller on " << device << "\n";
        out.flush();
        std::exit(1);
    }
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

void measureTenants(bench::TenantTransfers &t, comm::ControllerLink &line, const QStringList &lines)
{
    t.write.measure([&] {
        return tenants::writeTenantRecords(line, lines, int(lines.size())) == tenants::WriteOutcome::Verified;
    });
    t.read.measure([&] {
        QStringList read;
        return tenants::readTenantRecords(line, 250, read) && read.size() == 250;
    });
}

// Each transfer runs twice and counts its better run.
void transfers()
{
    SimulatorProcess simulator({QStringLiteral("--baud"), QStringLiteral("9600")});
    comm::ControllerLink line;
    connectTo(line, simulator.device);

    const QStringList lines = fullTenantList();
    bench::TenantTransfers cable = bench::tenantTransfers(lines, QString());
    bench::Transfer &tenantWrite = cable.write;
    bench::Transfer &tenantRead = cable.read;
    bench::Transfer settingsWrite{QStringLiteral("settings written"), 51 + 27, 3 + 3};
    bench::Transfer settingsRead{QStringLiteral("settings read"), 3 + 3, 49 + 25};
    bench::Transfer codesWrite{QStringLiteral("special codes written"), 38, 3};
    bench::Transfer codesRead{QStringLiteral("special codes read"), 2, 37};

    settings::SettingsValues values;
    values.relayTimes = {"05", "10", "15", "20"};
    values.facilityCodes.fill(QStringLiteral("255"));
    values.relayCode = "72";
    values.pbxNumber = "9";
    values.maxCallTime = "40";
    values.securityCode = "502917";
    const specialcodes::Codes codes{"123456", "2345", "34567", "", "", "999999"};

    for (int run = 0; run < 2; ++run) {
        measureTenants(cable, line, lines);
        settingsWrite.measure([&] { return settings::sendSettings(line, values); });
        settingsRead.measure([&] {
            settings::SettingsValues back; // a line failure throws
            settings::readBlock1(line, back);
            settings::readBlock2(line, back);
            return true;
        });
        codesWrite.measure([&] { return specialcodes::sendCodes(line, codes); });
        codesRead.measure([&] {
            specialcodes::readCodes(line); // a line failure throws
            return true;
        });
    }
    for (const bench::Transfer *transfer : {&tenantWrite, &tenantRead, &settingsWrite, &settingsRead, &codesWrite, &codesRead})
        g_withinBudget = transfer->report() && g_withinBudget;
}

// The device server is one more leg in front of the same paced line: the
// budget is the line's, as on the cable.
void networkTransfers()
{
    const QStringList lines = fullTenantList();
    for (const bool rfc2217 : {false, true}) {
        QStringList arguments{QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--tcp"), QStringLiteral("0")};
        if (rfc2217)
            arguments << QStringLiteral("--rfc2217");
        SimulatorProcess simulator(arguments);
        comm::ControllerLink line;
        connectTo(line, simulator.device, rfc2217);
        bench::TenantTransfers t = bench::tenantTransfers(lines, rfc2217 ? QStringLiteral(" by RFC 2217") : QStringLiteral(" by raw TCP"));
        for (int run = 0; run < 2; ++run)
            measureTenants(t, line, lines);
        g_withinBudget = t.write.report() && g_withinBudget;
        g_withinBudget = t.read.report() && g_withinBudget;
    }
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
    try {
        transfers();
        networkTransfers();
        latency();
    } catch (const comm::LinkError &error) {
        out << "the line failed: " << error.what() << "\n";
        return 1;
    }
    out.flush();
    return g_withinBudget ? 0 : 1;
}
