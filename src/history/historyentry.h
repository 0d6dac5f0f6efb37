#pragma once
// One line of a building's programming history: a write or read of one data
// set with its time, result and line, and for writes (and full reads) the
// values, so the controller's last known state can be found. Plain values:
// the store keeps them, the History window and tarvix-cli show them.
#include "reports/report.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace history {

enum class Direction { Write, Read, Connect };

enum class Result {
    Verified,      // a write every record of which was acknowledged
    Complete,      // a read of every record asked for
    NotVerified,   // a write the controller did not acknowledge at `record`
    NotResponding, // the line failed
    Cancelled,     // stopped by the user after `record`
    NotUnderstood, // a read whose reply was not in the controller's form
    InProgress,    // recorded as the transfer starts; its end replaces it
    Interrupted,   // a start whose end never came (the program killed, the power gone); never stored
    NotFound,      // a connect attempt that found no controller
};

struct Entry {
    QDateTime time;     // UTC
    QString building;
    QString dataSet;    // kSettings, kCodes or kTenants
    Direction direction = Direction::Write;
    Result result = Result::Verified;
    int record = 0;     // the record a write stopped at, or the last one done before a cancel (from 1)
    QString via;        // "Comm 1", or "Modem 5550100"
    bool changesOnly = false;
    // For a write: the values as sent (a tenant write's whole resulting state,
    // so a later changes-only write knows what the controller holds). For a
    // read: what was read.
    QStringList values;
    // `values` is the whole of the controller's data set as it now stands.
    bool fullState = false;
    // Who: the operating-system user, and on a server the database role;
    // empty in rows recorded before either was kept.
    QString user;
    QString role;
    friend bool operator==(const Entry &, const Entry &) = default;
};

inline const QString kSettings = QStringLiteral("settings");
inline const QString kCodes = QStringLiteral("codes");
inline const QString kTenants = QStringLiteral("tenants");
// The "data set" of a connect attempt.
inline const QString kConnection = QStringLiteral("connection");

QString directionWord(Direction direction);
// "verified", "complete", "not verified at record 3", "not responding", "cancelled at record 12",
// "in progress", "interrupted", "not found".
QString resultText(const Entry &entry);
// "2026-12-10 14:32" in local time.
QString shortTime(const QDateTime &time);

// The operating-system user this program runs as.
QString systemUserName();
// "pat", or "pat as installer_pat" when a server's role is another name;
// empty when neither is known.
QString personText(const Entry &entry);

// A line of the History window and of `tarvix-cli history`.
QString historyLine(const Entry &entry);
// The CSV header and one row per entry, values joined by " | ".
QStringList historyCsvHeader();
QStringList historyCsvRow(const Entry &entry);

// The history's report: the building, the data set shown (empty: all) and
// one line per entry, newest first.
reports::Report historyReport(const QString &building, const QString &dataSet, const QList<Entry> &newestFirst,
                              const QDate &date);

// Entries in the order they were added, each end of a transfer in place of
// its start (the same time, building, data set and direction); a start left
// without an end reads Interrupted. Newest first.
QList<Entry> settled(const QList<Entry> &oldestFirst);

// The entries of one data set (empty: all), newest first, as given.
QList<Entry> filtered(const QList<Entry> &newestFirst, const QString &dataSet);

// What the controller's tenant list is known to hold, and since which entry.
struct KnownState {
    QStringList lines;
    QString basis; // "the verified write of 2026-12-10 14:32"
};
// The newest entry of the tenant list that gives its whole state; none after
// an interrupted write, which may have changed any record it reached.
std::optional<KnownState> knownTenantState(const QList<Entry> &newestFirst);

// "Differences from the verified write of 2026-12-10 14:32: 3 records"
QString changesOffer(const KnownState &known, int changed);
inline const QString kKeypadWarning = QStringLiteral(
    "Changes made at the controller's own keypad since then are not seen: write the whole list to be sure.");

// The controller's state after a write of `sent` records (in order, from 0)
// of `current` of which the first `acknowledged` went in, starting from
// `known`: the acknowledged records take their new values, every other one
// keeps what was known.
QStringList stateAfterWrite(const QStringList &known, const QStringList &current, const QList<int> &sent,
                            int acknowledged);

// An entry stamped now; the caller adds how the line was reached and what went across.
Entry entryNow(const QString &building, const QString &dataSet, Direction direction, Result result);

// The entry of a tenant write of `records` (from 0, in order) of `lines`, of
// which the first `acknowledged` went in, ending with `result`. Its values
// are the controller's whole list when that is known (a verified full
// write, or what went in on top of `known`), else the records as sent.
Entry tenantWriteEntry(const QString &building, const QString &via, const QStringList &lines,
                       const QList<int> &records, bool changesOnly, Result result, int acknowledged,
                       const std::optional<KnownState> &known);
// The entry of a tenant read that gave `lines`; only a complete one knows the whole list.
Entry tenantReadEntry(const QString &building, const QString &via, const QStringList &lines, Result result);

// A read that went through: complete when every exchange of it brought a
// reply, not responding when `silentExchanges` of them brought nothing at all
// (a read shows whatever arrived, so silence raises no error of its own).
// A reply that came but was not understood makes it not understood.
Result readResult(int silentExchanges, int misunderstoodExchanges = 0);

} // namespace history
