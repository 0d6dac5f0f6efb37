// Writing only what changed, and comparing a building's tenants with its
// controller. Budgets: one changed tenant written with "Write changes only"
// against tarvix-sim at 9600 baud in under 2% of the time of a full write of
// 250; the comparison of 250 tenants computed in under 5 ms.
#include "support/simulatorprocess.h"
#include "link/connection.h"
#include "support/benchtable.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenanttransfer.h"
#include "ui/scriptedseam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

QTextStream &out = bench::detail();
constexpr double kChangesBudget = 0.02; // of a full write
constexpr double kCompareBudgetMs = 5.0;
bool g_withinBudget = true;

// A simulator in its own process; its first line of output is its device.
class SimulatorProcess : public bench::SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList &arguments)
        : bench::SimulatorProcess(QStringLiteral(TARVIX_SIM_PROGRAM), arguments)
    {
    }
};

QStringList tenantList(int changedCode = 0)
{
    QStringList lines;
    for (int i = 1; i <= 250; ++i) {
        const QString phone = i <= 2 ? QStringLiteral("9,1-800-555-0100,,123456789012345") : QStringLiteral("1-800-555-0123456");
        const int code = 100000 + i + (i == 125 ? changedCode : 0);
        lines << tenants::TenantListLine({QString::number(i), QStringLiteral("Tenant %1").arg(i),
                                          QString::number(100 + i), phone, QString::number(code)});
    }
    return lines;
}

// Best of `runs`, in nanoseconds; false from `run` spoils the figure.
qint64 best(int runs, const std::function<bool()> &run)
{
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!run()) {
            out << "a run failed: its time means nothing\n";
            g_withinBudget = false;
        }
        fastest = std::min(fastest, clock.nsecsElapsed());
    }
    return fastest;
}

void changesOnly()
{
    SimulatorProcess simulator({QStringLiteral("--baud"), QStringLiteral("9600")});
    qputenv("TARVIX_COMM1", simulator.device.toUtf8());
    comm::ControllerLink line;
    if (comm::connectController(line, 1, std::nullopt) != comm::ConnectOutcome::Connected) {
        out << "no controller on " << simulator.device << "\n";
        g_withinBudget = false;
        return;
    }
    const QStringList known = tenantList();
    const qint64 full = best(2, [&] {
        return tenants::writeTenantRecords(line, known, int(known.size())) == tenants::WriteOutcome::Verified;
    });
    // Tenant 125's code changed in the database since that verified write.
    int changed = 0;
    const qint64 changes = best(2, [&] {
        const QStringList current = tenantList(7);
        const QList<int> records = tenants::changedRecords(known, current);
        changed = int(records.size());
        return tenants::writeRecords(line, current, records).outcome == tenants::WriteOutcome::Verified;
    });
    if (changed != 1) {
        out << changed << " records differed, not 1\n";
        g_withinBudget = false;
    }
    const double share = double(changes) / double(full);
    out << QStringLiteral("full write %1 s, changes only %2 s\n").arg(full / 1e9, 0, 'f', 3).arg(changes / 1e9, 0, 'f', 3);
    const bool within = bench::row(QStringLiteral("one changed tenant written with changes only at 9600 baud"),
                                   QStringLiteral("%1% of a full write (%2 s)")
                                       .arg(share * 100, 0, 'f', 2)
                                       .arg(changes / 1e9, 0, 'f', 3),
                                   QStringLiteral("2% of a full write"), share / kChangesBudget);
    g_withinBudget = g_withinBudget && within;
}

void comparison()
{
    const QStringList database = tenantList();
    QStringList controller;
    for (int record = 0; record < 250; ++record) {
        // As a read gives them back, two of them changed at the keypad.
        const QString held = record == 10 || record == 200
                                 ? tenants::TenantListLine({QString::number(record + 1), {}, {}, {}, QStringLiteral("999999")})
                                 : database[record];
        const QString message = tenants::tenantWriteMessage(record, held);
        QString reply = message.mid(message.indexOf(QLatin1Char('+')) + 1);
        reply.replace(QLatin1Char(':'), QLatin1Char('A'));
        controller << tenants::lineOfTenantReply(QString::number(record + 1), record, reply);
    }
    int differences = 0;
    const qint64 fastest = best(20, [&] {
        differences = tenants::compareTenants(QStringLiteral("Bench"), database, controller).differences();
        return true;
    });
    out << differences << " differences among 250 tenants\n";
    const bool within =
        bench::timeRow(QStringLiteral("250 tenants compared with the controller's"), fastest / 1e6, kCompareBudgetMs);
    g_withinBudget = g_withinBudget && within;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    ui::ScriptedSeam seam; // the waits listen for the program's end through the seam
    try {
        comparison();
        changesOnly();
    } catch (const comm::LinkError &error) {
        out << "the line failed: " << error.what() << "\n";
        return 1;
    }
    out.flush();
    return g_withinBudget ? 0 : 1;
}
