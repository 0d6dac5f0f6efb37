/*
 * Times line transfers at kBaud against the time their characters take on the wire. measure runs
 * the work and keeps the shortest time over all its calls, and it marks the transfer failed if any
 * run fails. report turns that best time into a multiple of the line time, at 10 bit times per
 * character in both directions, and prints a row. The row has a budget of kLineTimeBudget, or is
 * "info" when unbudgeted.
 */
#include "support/linetransfer.h"
#include "support/benchtable.h"
#include "tenants/tenantrecords.h"

#include <QElapsedTimer>

#include <algorithm>

namespace bench {

void Transfer::measure(const std::function<bool()> &run)
{
    QElapsedTimer clock;
    clock.start();
    const bool succeeded = run();
    const qint64 elapsed = clock.nsecsElapsed();
    if (!succeeded) {
        detail() << what << " failed: its time means nothing\n";
        detail().flush();
        failed = true;
    }
    bestNanoseconds = std::min(bestNanoseconds, elapsed);
}

bool Transfer::report() const
{
    const double measured = bestNanoseconds / 1e9;
    // For example, 1000 characters at 9600 baud give 10000 bits, or about 1.042 s.
    const double lineTime = double(charactersOut + charactersIn) * 10.0 / kBaud;
    const double ratio = measured / lineTime;
    detail() << QStringLiteral("%1: %2 s at best, %3 s line time of %4 characters\n")
                    .arg(what)
                    .arg(measured, 0, 'f', 3)
                    .arg(lineTime, 0, 'f', 3)
                    .arg(charactersOut + charactersIn);
    detail().flush();
    const QString measuredText =
        QStringLiteral("%1 × line time (%2 s)").arg(ratio, 0, 'f', 3).arg(measured, 0, 'f', measured < 1 ? 3 : 2);
    // An unbudgeted transfer prints with no limit or ratio and fails only when a run failed.
    if (!budgeted) {
        row(what + QStringLiteral(" at 9600 baud"), measuredText, QString(), std::nullopt);
        return !failed;
    }
    const bool within = row(what + QStringLiteral(" at 9600 baud"), measuredText,
                            QStringLiteral("%1 × line time").arg(kLineTimeBudget), ratio / kLineTimeBudget);
    return within && !failed;
}

TenantTransfers tenantTransfers(const QStringList &lines, const QString &way)
{
    // Writes count three reply characters for each line sent.
    TenantTransfers t{{QStringLiteral("250 tenants written") + way, 0, 3 * lines.size(), true},
                      {QStringLiteral("250 tenants read") + way, 0, 0, true}};
    for (int record = 0; record < lines.size(); ++record)
        t.write.charactersOut += tenants::tenantWriteMessage(record, lines[record]).size();
    // Reads always count 250 records, whatever the number of lines.
    for (int record = 0; record < 250; ++record) {
        t.read.charactersOut += tenants::tenantReadRequest(record).size();
        t.read.charactersIn += tenants::tenantReplyLength(record);
    }
    return t;
}

} // namespace bench
