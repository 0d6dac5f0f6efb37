#include "tenants/tenanttransfer.h"
#include "link/exchange.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenantrules.h"
#include "ui/seam.h"

#include <algorithm>

namespace tenants {

WriteOutcome writeTenantRecords(comm::ControllerLink &line, const QStringList &listLines, int records,
                                const TransferProgress &progress, const TransferCancelled &cancelled)
{
    records = std::min<int>(records, listLines.size());
    for (int record = 0; record < records; ++record) {
        const QString reply = comm::exchange(line, tenantWriteMessage(record, listLines[record]), 3);
        if (ui::seam().ending())
            return WriteOutcome::Ending;
        if (reply != comm::kAcknowledgement)
            return WriteOutcome::NotVerified;
        if (progress)
            progress(record + 1);
        if (cancelled && cancelled() && record + 1 < records)
            return WriteOutcome::Cancelled;
    }
    return WriteOutcome::Verified;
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
        lines << lineOfTenantReply(QString::number(record + 1), record, reply);
        if (progress)
            progress(record + 1);
        if (cancelled && cancelled())
            break;
    }
    return true;
}

QString transferCancelledMessage(int done, int total)
{
    return QStringLiteral("The transfer was cancelled after record %1 of %2.").arg(done).arg(total);
}

} // namespace tenants
