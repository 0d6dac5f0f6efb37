/*
 * Turns history entries into text: list lines, CSV rows and a report for saving or printing. It
 * also works on lists of entries: settled joins each in-progress entry to its later ending,
 * filtered keeps one data set, and knownTenantState finds the newest entry that holds a full
 * tenant list. tenantWriteEntry and tenantReadEntry build entries after a tenant exchange, and
 * stateAfterWrite merges the acknowledged records into a known list.
 */
#include "history/historyentry.h"

#include <QHash>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace history {

QString directionWord(Direction direction)
{
    switch (direction) {
    case Direction::Write:
        return QStringLiteral("write");
    case Direction::Read:
        return QStringLiteral("read");
    case Direction::Connect:
        break;
    }
    // Connect, and any value not listed above, reads "connect".
    return QStringLiteral("connect");
}

QString resultText(const Entry &entry)
{
    switch (entry.result) {
    case Result::Verified:
        return QStringLiteral("verified");
    case Result::Complete:
        return QStringLiteral("complete");
    case Result::NotVerified:
        // A data set sent as one or two messages has no records to count.
        return entry.record > 0 ? QStringLiteral("not verified at record %1").arg(entry.record)
                                : QStringLiteral("not verified");
    case Result::NotResponding:
        return QStringLiteral("not responding");
    case Result::NotUnderstood:
        return QStringLiteral("not understood");
    case Result::InProgress:
        return QStringLiteral("in progress");
    case Result::Interrupted:
        return QStringLiteral("interrupted");
    case Result::NotFound:
        return QStringLiteral("not found");
    case Result::Cancelled:
        break;
    }
    // Cancelled, and any result not listed above, reads with the record number, for example
    // "cancelled at record 5".
    return QStringLiteral("cancelled at record %1").arg(entry.record);
}

QString shortTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

namespace {
QString what(const Entry &entry)
{
    return directionWord(entry.direction) + (entry.changesOnly ? QStringLiteral(" (changes only)") : QString());
}
} // namespace

QString systemUserName()
{
    // Uses the effective user's account name, or USER when the account has no entry.
    if (const passwd *account = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(account->pw_name);
    return qEnvironmentVariable("USER");
}

QString personText(const Entry &entry)
{
    // With no role, or a role equal to the user, only the user shows; a role with no user reads "?
    // as role".
    if (entry.role.isEmpty() || entry.role == entry.user)
        return entry.user;
    return (entry.user.isEmpty() ? QStringLiteral("?") : entry.user) + QStringLiteral(" as ") + entry.role;
}

QString historyLine(const Entry &entry)
{
    // Rows from before the person was kept show none.
    const QString person = personText(entry);
    // Fields are separated by two spaces, and an empty person adds no extra gap.
    return QStringLiteral("%1  %2%3  %4  %5  %6  %7")
        .arg(shortTime(entry.time), person.isEmpty() ? QString() : person + QStringLiteral("  "), entry.building,
             entry.dataSet, what(entry), resultText(entry), entry.via);
}

QStringList historyCsvHeader()
{
    return {QStringLiteral("Time"),   QStringLiteral("Building"), QStringLiteral("Data set"),
            QStringLiteral("Action"), QStringLiteral("Result"),   QStringLiteral("Via"),
            QStringLiteral("User"),   QStringLiteral("Role"),     QStringLiteral("Values")};
}

QStringList historyCsvRow(const Entry &entry)
{
    // Time is written in UTC ISO form to the second, unlike the list line's local minutes.
    return {entry.time.toUTC().toString(Qt::ISODate), entry.building, entry.dataSet, what(entry),
            resultText(entry), entry.via, entry.user, entry.role, entry.values.join(QStringLiteral(" | "))};
}

reports::Report historyReport(const QString &building, const QString &dataSet, const QList<Entry> &newestFirst,
                              const QDate &date)
{
    using reports::PrintLine;
    using reports::spaces;
    const QString header = spaces(15) + building + QStringLiteral(" Programming History: ") +
                           (dataSet.isEmpty() ? QStringLiteral("all data sets") : dataSet);
    QStringList body;
    for (const Entry &entry : newestFirst)
        body << spaces(5) + historyLine(entry);
    if (newestFirst.isEmpty())
        body << spaces(5) + QStringLiteral("No writes or reads recorded");
    reports::Report report;
    // The file gets two blank lines, the title, the saved date and two blank lines, followed by
    // the body.
    report.fileLines = {QString(), QString(), header,
                        spaces(15) + QStringLiteral("Saved ") + reports::shortDate(date), QString(), QString()};
    report.fileLines << body;
    // The print starts with six default lines; after them, only the building line sets PrintLine's
    // extra fields.
    report.printLines = QList<PrintLine>(6);
    report.printLines << PrintLine{spaces(14) + building, 16, true} << PrintLine{} << PrintLine{} << PrintLine{header}
                      << PrintLine{spaces(15) + QStringLiteral("Printed ") + reports::shortDate(date)} << PrintLine{}
                      << PrintLine{};
    for (const QString &line : body)
        report.printLines << PrintLine{line};
    report.proposedName = building + QStringLiteral("History");
    return report;
}

QList<Entry> settled(const QList<Entry> &oldestFirst)
{
    // Entries are matched by UTC time to the millisecond, building, data set and direction, with
    // NUL separators so the parts cannot run together.
    auto key = [](const Entry &e) {
        return e.time.toUTC().toString(Qt::ISODateWithMs) + QChar(0) + e.building + QChar(0) + e.dataSet +
               QChar(0) + directionWord(e.direction);
    };
    QList<Entry> entries;
    QHash<QString, qsizetype> started;
    for (const Entry &e : oldestFirst) {
        const QString k = key(e);
        // An in-progress entry reserves a place, and a later entry with the same key takes that
        // place. For example, an in-progress write and its verified ending, both stamped
        // 10:00:00.000, become a single verified entry.
        if (e.result == Result::InProgress) {
            started.insert(k, entries.size());
            entries << e;
        } else if (const auto start = started.find(k); start != started.end()) {
            entries[*start] = e;
            started.erase(start);
        } else {
            // An ending with no matching start is kept as it is.
            entries << e;
        }
    }
    // Any start still unmatched never ended, so it is marked Interrupted.
    for (const qsizetype start : std::as_const(started))
        entries[start].result = Result::Interrupted;
    // Turned into newest first for the callers.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

QList<Entry> filtered(const QList<Entry> &newestFirst, const QString &dataSet)
{
    // Empty means all data sets, so the list is returned unchanged.
    if (dataSet.isEmpty())
        return newestFirst;
    QList<Entry> result;
    std::copy_if(newestFirst.cbegin(), newestFirst.cend(), std::back_inserter(result),
                 [&dataSet](const Entry &e) { return e.dataSet == dataSet; });
    return result;
}

std::optional<KnownState> knownTenantState(const QList<Entry> &newestFirst)
{
    // Going newest first, the first tenant entry with a full list wins. An interrupted tenant
    // write met before it makes the state unknown.
    for (const Entry &e : newestFirst) {
        if (e.dataSet == kTenants && e.direction == Direction::Write && e.result == Result::Interrupted)
            return std::nullopt;
        if (e.dataSet != kTenants || !e.fullState)
            continue;
        QString basis;
        if (e.direction == Direction::Read)
            basis = QStringLiteral("the read of %1").arg(shortTime(e.time));
        else if (e.result == Result::Verified)
            basis = QStringLiteral("the verified write of %1").arg(shortTime(e.time));
        else
            basis = QStringLiteral("the write of %1 (%2)").arg(shortTime(e.time), resultText(e));
        return KnownState{e.values, basis};
    }
    return std::nullopt;
}

QString changesOffer(const KnownState &known, int changed)
{
    // The noun follows the count: 1 gives "record", 3 gives "records".
    return QStringLiteral("Differences from %1: %2 %3")
        .arg(known.basis)
        .arg(changed)
        .arg(changed == 1 ? QStringLiteral("record") : QStringLiteral("records"));
}

QStringList stateAfterWrite(const QStringList &known, const QStringList &current, const QList<int> &sent,
                            int acknowledged)
{
    // Takes, for each of the first acknowledged sent records, the current line at that record
    // index; records beyond current are skipped. For example, known [a,b], current [a,B,c], sent
    // [1,2] and acknowledged 1 give [a,B]; acknowledged 2 gives [a,B,c].
    QStringList state = known;
    for (int i = 0; i < acknowledged && i < sent.size(); ++i) {
        const int record = sent[i];
        if (record >= current.size())
            continue;
        while (state.size() <= record)
            state << QString(); // only records past the known ones, sent in order, so never a gap
        state[record] = current[record];
    }
    return state;
}

Entry entryNow(const QString &building, const QString &dataSet, Direction direction, Result result)
{
    Entry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.building = building;
    entry.dataSet = dataSet;
    entry.direction = direction;
    entry.result = result;
    return entry;
}

Entry tenantWriteEntry(const QString &building, const QString &via, const QStringList &lines,
                       const QList<int> &records, bool changesOnly, Result result, int acknowledged,
                       const std::optional<KnownState> &known)
{
    Entry entry = entryNow(building, kTenants, Direction::Write, result);
    entry.via = via;
    entry.changesOnly = changesOnly;
    // The location of the record the write stopped at, or of the last one done before a cancel.
    const int stoppedAt = result == Result::Cancelled ? acknowledged - 1 : acknowledged;
    // The record number is 1-based and 0 for a verified write. With records [4,7,9] and 1
    // acknowledged, a failed write gives 8 and a cancelled one gives 5; a cancel with none
    // acknowledged gives -1 and so 0.
    entry.record = result != Result::Verified && stoppedAt >= 0 && stoppedAt < records.size() ? records[stoppedAt] + 1 : 0;
    // A verified whole write is the full list: its first records.size() lines.
    if (result == Result::Verified && !changesOnly) {
        entry.values = lines.mid(0, records.size());
        entry.fullState = true;
    } else if (known) {
        entry.values = stateAfterWrite(known->lines, lines, records, acknowledged);
        entry.fullState = true;
    } else {
        // The controller's state is unknown: only what it acknowledged is
        // known to have gone in.
        const qsizetype went = result == Result::Verified ? records.size() : std::min<qsizetype>(acknowledged, records.size());
        for (qsizetype i = 0; i < went; ++i)
            entry.values << lines.value(records[i]);
    }
    return entry;
}

Entry tenantReadEntry(const QString &building, const QString &via, const QStringList &lines, Result result)
{
    Entry entry = entryNow(building, kTenants, Direction::Read, result);
    entry.via = via;
    // A read that did not complete records how many lines came, and only a complete read counts as
    // the full list.
    entry.record = result == Result::Complete ? 0 : int(lines.size());
    entry.values = lines;
    entry.fullState = result == Result::Complete;
    return entry;
}

Result readResult(int silentExchanges, int misunderstoodExchanges)
{
    // A silent exchange outweighs misunderstood ones: (1,3) gives NotResponding, (0,2) gives
    // NotUnderstood and (0,0) gives Complete.
    return silentExchanges > 0         ? Result::NotResponding
           : misunderstoodExchanges > 0 ? Result::NotUnderstood
                                        : Result::Complete;
}

} // namespace history
