/*
 * Drives the tenant records over a ControllerLink one exchange at a time. A write first checks
 * every requested record with writeRefusal, then sends each one and requires the acknowledgement.
 * A read requests each record and turns its reply into a list line. After each exchange the seam
 * is asked whether the program is ending before the reply is used; the progress and then the
 * cancel callbacks follow each record.
 */
#include "tenants/tenanttransfer.h"
#include "link/exchange.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenantrules.h"
#include "ui/seam.h"

#include <algorithm>

namespace tenants {

std::optional<QString> writeRefusal(const QStringList &listLines, const QList<int> &records)
{
    for (const int record : records)
        if (record >= 0 && record < listLines.size())
            if (std::optional<QString> problem = recordWriteProblem(record, listLines[record]))
                return problem;
    return std::nullopt;
}

RecordsWritten writeRecords(comm::ControllerLink &line, const QStringList &listLines, const QList<int> &records,
                            const TransferProgress &progress, const TransferCancelled &cancelled)
{
    RecordsWritten written;
    if (std::optional<QString> problem = writeRefusal(listLines, records))
        return {WriteOutcome::Refused, 0, *problem};
    for (const int record : records) {
        if (record < 0 || record >= listLines.size())
            break;
        // The 3 is the length of the acknowledgement reply, "OK" CR.
        const QString reply = comm::exchange(line, tenantWriteMessage(record, listLines[record]), 3);
        if (ui::seam().ending())
            return {WriteOutcome::Ending, written.acknowledged, {}};
        if (reply != comm::kAcknowledgement)
            return {WriteOutcome::NotVerified, written.acknowledged, {}};
        ++written.acknowledged;
        if (progress)
            progress(written.acknowledged);
        // A cancel that arrives after the last record still leaves the outcome Verified. For
        // example, with 5 records, a cancel after the fifth returns Verified with 5 acknowledged.
        if (cancelled && cancelled() && written.acknowledged < records.size())
            return {WriteOutcome::Cancelled, written.acknowledged, {}};
    }
    return written;
}

WriteOutcome writeTenantRecords(comm::ControllerLink &line, const QStringList &listLines, int records,
                                const TransferProgress &progress, const TransferCancelled &cancelled)
{
    QList<int> all;
    // For example, asking for 250 records with a 10-line list writes records 0 to 9.
    for (int record = 0; record < std::min<int>(records, listLines.size()); ++record)
        all << record;
    return writeRecords(line, listLines, all, progress, cancelled).outcome;
}

int recordsToRead(qint16 unitCount)
{
    // Past 250 the controller has no records.
    return unitCount > 0 ? std::min<int>(unitCount, kMaxTenants) : kMaxTenants;
}

bool readTenantRecords(comm::ControllerLink &line, int records, QStringList &lines, const TransferProgress &progress,
                       const TransferCancelled &cancelled)
{
    for (int record = 0; record < records; ++record) {
        const QString reply = comm::exchange(line, tenantReadRequest(record), tenantReplyLength(record));
        if (ui::seam().ending())
            return false;
        // An empty reply is accepted and becomes a line of unused positions.
        if (!reply.isEmpty() && !tenantReplyUnderstood(record, reply)) {
            line.countMisunderstoodExchange();
            break; // nothing after a reply not understood is trusted either
        }
        lines << lineOfTenantReply(QString::number(record + 1), record, reply);
        if (progress)
            progress(record + 1);
        if (cancelled && cancelled())
            break;
    }
    // True also after a cancel or a reply that was not understood; only the program ending gives
    // false.
    return true;
}

QString transferCancelledMessage(int done, int total)
{
    return QStringLiteral("The transfer was cancelled after record %1 of %2.").arg(done).arg(total);
}

} // namespace tenants
