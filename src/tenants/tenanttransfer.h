#pragma once
// The tenant list's transfers on a connected line, record by record: the
// write that stops at the first record the controller does not acknowledge,
// and the read of the records back into list lines. The transmission screen
// and the command-line tool both transfer through these.
#include "link/controllerlink.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tenants {

// Records done so far, after each one; for a progress display.
using TransferProgress = std::function<void(int done)>;
// Asked after each record: true stops the transfer there (the user's Cancel).
using TransferCancelled = std::function<bool()>;

enum class WriteOutcome {
    Verified,    // every record answered "OK" CR
    NotVerified, // a record was not acknowledged: the write stopped there
    Cancelled,   // stopped by the user after the last record reported done
    Ending,      // the program is ending: the caller returns at once
    Refused,     // a record that cannot go out as it is: nothing was sent
};

// Writes the first `records` list lines as records 0, 1, ... Throws
// comm::LinkError when the line fails.
WriteOutcome writeTenantRecords(comm::ControllerLink &line, const QStringList &listLines, int records,
                                const TransferProgress &progress = {}, const TransferCancelled &cancelled = {});

// Writes the records numbered in `records` (from 0, in that order), each from
// its list line, with the same verification: it stops at the first record
// not acknowledged. `acknowledged` says how many of them went in. Every
// record is checked before the first is sent: one that cannot go out as it
// is refuses the whole write, with `refusal` saying which and why.
struct RecordsWritten {
    WriteOutcome outcome = WriteOutcome::Verified;
    int acknowledged = 0;
    QString refusal;
};
// The first of `records` that cannot go out as it is, said as the refusal
// names it; none when every one can.
std::optional<QString> writeRefusal(const QStringList &listLines, const QList<int> &records);
RecordsWritten writeRecords(comm::ControllerLink &line, const QStringList &listLines, const QList<int> &records,
                            const TransferProgress &progress = {}, const TransferCancelled &cancelled = {});

// How many records a read asks for: the building's number of tenants, at most
// 250; a number that is not positive reads them all.
int recordsToRead(qint16 unitCount);

// Reads records 0 .. records-1 and appends their list lines to `lines`
// (locations from 1), so a failure or a cancel part-way leaves what was read.
// A reply not understood is counted on the line and ends the read before its
// record. False when the program is ending. Throws comm::LinkError when the line fails.
bool readTenantRecords(comm::ControllerLink &line, int records, QStringList &lines,
                       const TransferProgress &progress = {}, const TransferCancelled &cancelled = {});

// What a transfer cancelled by the user reports.
QString transferCancelledMessage(int done, int total);

} // namespace tenants
