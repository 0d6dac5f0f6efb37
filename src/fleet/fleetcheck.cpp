/*
 * Checks one building's controller against what the database holds, or writes one data set to it,
 * over a line the caller owns. checkController connects through connect, then reads settings,
 * special codes and tenants in that order through Reads, which notes silent and ununderstood
 * replies. It compares each set with the snapshot and stops at the first set that went silent or
 * came back garbled, ending the session before it returns. historyEntries, checkCsvRow and
 * checkLine turn a finished CheckResult into history entries, list rows and text. writeController
 * sends one data set, builds its history entry and maps the send's result onto a WriteOutcome.
 */
#include "fleet/fleetcheck.h"

#include "link/connection.h"
#include "link/exchange.h"
#include "settings/settingscompare.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "specialcodes/specialcodescompare.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenanttransfer.h"
#include "ui/fieldrule.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace fleet {

namespace {

// Both checkController and writeController give this detail when a comm::LinkError breaks off the
// session after connecting.
const QString kNotResponding = QStringLiteral("The Tarvix is not responding");

// A reply is understood when it is as long as asked and ends with the CR.
bool understood(const QString &reply, int count)
{
    // For example, with count 5, "ABCD\r" is understood, while "ABC\r" or "ABCDE" is not.
    return reply.size() == count && reply.endsWith(QLatin1Char('\r'));
}

// One request of a read: the reply, and whether it was silent or not understood.
struct Reads {
    // Held by reference; the line belongs to the caller, and Reads neither opens nor closes it.
    comm::ControllerLink &line;
    // checkController sets silent and garbled back to zero and false before each data set, so they
    // describe only the set being read.
    int silent = 0;
    bool garbled = false;
    // Silence is seen as a change in the link's silentExchanges counter across the exchange; a
    // silent request is never also tested for length, so it never sets garbled. The reply is
    // returned either way, so callers decode whatever came and test the flags afterwards.
    QString ask(const QString &command, int count)
    {
        const int before = line.silentExchanges();
        const QString reply = comm::exchange(line, command, count);
        if (line.silentExchanges() != before)
            ++silent;
        else if (!understood(reply, count))
            garbled = true;
        return reply;
    }
};


// Connects by the building's way; an empty text when connected, else why not.
QString connect(comm::ControllerLink &line, const Way &way)
{
    // The network address wins when present; otherwise the comm port and dial number are used. A
    // LinkError closes the line and returns its text; any outcome other than Connected also closes
    // it and names where it looked. Callers treat an empty text as connected.
    try {
        const comm::ConnectOutcome outcome = way.network ? comm::connectController(line, *way.network)
                                                         : comm::connectController(line, way.commPort, way.dial);
        if (outcome == comm::ConnectOutcome::Connected)
            return {};
    } catch (const comm::LinkError &error) {
        line.Close();
        return QString::fromStdString(error.what());
    }
    line.Close();
    return way.network ? QStringLiteral("Tarvix not found at %1").arg(comm::describe(*way.network))
                       : QStringLiteral("Tarvix not found on %1").arg(way.description());
}

// Both block replies are applied to the same values even when one was silent or garbled; the
// caller decides from the Reads flags whether the result counts.
settings::SettingsValues readSettings(Reads &reads)
{
    settings::SettingsValues values;
    settings::applyBlock1Reply(values, reads.ask(settings::kReadBlock1, settings::kBlock1ReplyLength));
    settings::applyBlock2Reply(values, reads.ask(settings::kReadBlock2, settings::kBlock2ReplyLength));
    // The boxes' length rules cut what an odd controller sends, as the screen shows it.
    for (const QString &box : settings::boxNames())
        settings::boxText(values, box) =
            ui::enforceLength(settings::boxRule(box), settings::boxText(values, box)).text;
    return values;
}

// Sets with no differences are left out, so an empty text means every set matched, and
// checkController reads that as Same; e.g. counts 2, 0 and 5 give "<settings> 2, <tenants> 5".
QString differenceSummary(const QList<SetCheck> &sets)
{
    QStringList parts;
    for (const SetCheck &set : sets)
        if (const int n = set.comparison.differences())
            parts << QStringLiteral("%1 %2").arg(set.dataSet).arg(n);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Tests network first, the same choice connect makes, so the history names the line that was
// actually used.
QString Way::description() const
{
    if (network)
        return QStringLiteral("Network ") + comm::describe(*network);
    return comm::lineDescription(commPort, dial);
}

// Cancelled, like any value outside the listed cases, falls out of the switch to the last return.
QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Same:
        return QStringLiteral("same");
    case Verdict::Differs:
        return QStringLiteral("differs");
    case Verdict::NotReachable:
        return QStringLiteral("not reachable");
    case Verdict::NotUnderstood:
        return QStringLiteral("not understood");
    case Verdict::NotBegun:
        return QStringLiteral("not checked");
    case Verdict::Cancelled:
        break;
    }
    return QStringLiteral("cancelled");
}

CheckResult checkController(comm::ControllerLink &line, const Snapshot &snapshot, const Cancelled &cancelled)
{
    QElapsedTimer clock;
    clock.start();
    CheckResult result;
    result.building = snapshot.building;
    result.via = snapshot.way.description();
    // Stamps verdict, detail, finish time and elapsed milliseconds, and returns a copy of result,
    // so each exit path writes every field at the moment it leaves.
    auto done = [&](Verdict verdict, const QString &detail) {
        result.verdict = verdict;
        result.detail = detail;
        result.finished = QDateTime::currentDateTimeUtc();
        result.elapsedMs = clock.elapsed();
        return result;
    };
    // An empty cancelled function means the check can never be stopped.
    auto stop = [&] { return cancelled && cancelled(); };
    if (stop())
        return done(Verdict::Cancelled, {});

    // Returning here leaves sets empty, and the session was never begun, so no "BY" is sent.
    if (const QString refused = connect(line, snapshot.way); !refused.isEmpty())
        return done(Verdict::NotReachable, refused);

    Reads reads{line};
    try {
        // Each set is appended to result.sets before it is read, so a set that fails part-way
        // still appears, with complete left false.
        for (const QString &set : {history::kSettings, history::kCodes, history::kTenants}) {
            if (stop()) {
                comm::endSessionAndClose(line);
                return done(Verdict::Cancelled, {});
            }
            reads.silent = 0;
            reads.garbled = false;
            SetCheck check;
            check.dataSet = set;
            result.sets << check;
            // Valid for the whole iteration, because nothing else is appended to result.sets until
            // the next set.
            SetCheck &now = result.sets.last();
            if (set == history::kSettings) {
                const settings::SettingsValues held = readSettings(reads);
                now.values = {settings::writeMessage1(held), settings::writeMessage2(held)};
                now.comparison = settings::compareSettings(snapshot.building, snapshot.settings, held);
            } else if (set == history::kCodes) {
                const specialcodes::Codes held =
                    specialcodes::decodeReply(reads.ask(specialcodes::kReadCommand, specialcodes::kReadReplyLength));
                now.values = {specialcodes::writeMessage(held)};
                now.comparison = specialcodes::compareCodes(snapshot.building, snapshot.codes, held);
            } else {
                QStringList lines;
                bool stopped = false;
                // Asks for snapshot.tenantRecords records, labelling them from 1. A silent or
                // garbled reply still adds its line before the loop breaks. Cancel is asked after
                // each record; when it fires, the partial lines are still compared and stored
                // before Cancelled is returned.
                for (int record = 0; record < snapshot.tenantRecords; ++record) {
                    const QString reply =
                        reads.ask(tenants::tenantReadRequest(record), tenants::tenantReplyLength(record));
                    lines << tenants::lineOfTenantReply(QString::number(record + 1), record, reply);
                    if (reads.silent || reads.garbled)
                        break; // the rest would tell nothing more
                    if ((stopped = stop()))
                        break;
                }
                now.values = lines;
                now.comparison = tenants::compareTenants(snapshot.building, snapshot.tenantLines, lines);
                if (stopped) {
                    comm::endSessionAndClose(line);
                    return done(Verdict::Cancelled, {});
                }
            }
            // Silence is tested before garbling, so a set with both ends as NotReachable; either
            // one stops the check, and the later sets are never attempted.
            now.silentExchanges = reads.silent;
            now.complete = !reads.silent && !reads.garbled;
            if (reads.silent) {
                comm::endSessionAndClose(line);
                return done(Verdict::NotReachable,
                            QStringLiteral("%1: no answer to %2 request(s)").arg(set).arg(reads.silent));
            }
            if (reads.garbled) {
                comm::endSessionAndClose(line);
                return done(Verdict::NotUnderstood, QStringLiteral("%1: a reply the program does not understand").arg(set));
            }
        }
    } catch (const comm::LinkError &) {
        // The line is only closed here, without endSessionAndClose, since the link has already
        // failed.
        line.Close();
        return done(Verdict::NotReachable, kNotResponding);
    }
    // Reached only when all three sets were read in full.
    comm::endSessionAndClose(line);
    const QString differences = differenceSummary(result.sets);
    return done(differences.isEmpty() ? Verdict::Same : Verdict::Differs, differences);
}

// One entry per attempted set. A set that went silent or garbled is recorded as NotResponding.
// Tenant entries get their lines even when incomplete, while other sets keep values only when
// complete. The time becomes result.finished when valid, which done always sets.
QList<history::Entry> historyEntries(const CheckResult &result)
{
    QList<history::Entry> entries;
    for (const SetCheck &set : result.sets) {
        history::Result outcome = set.complete ? history::Result::Complete : history::Result::NotResponding;
        history::Entry entry;
        if (set.dataSet == history::kTenants) {
            entry = history::tenantReadEntry(result.building, result.via, set.values, outcome);
        } else {
            entry = history::entryNow(result.building, set.dataSet, history::Direction::Read, outcome);
            entry.via = result.via;
            if (set.complete)
                entry.values = set.values;
        }
        entry.time = result.finished.isValid() ? result.finished : entry.time;
        entries << entry;
    }
    return entries;
}

QStringList checkCsvHeader()
{
    return {"Building", "Result", "Settings", "Special Codes", "Tenants", "Detail", "Via", "Time", "Seconds"};
}

// A cell holds a set's difference count only when that set was read in full; e.g. elapsedMs 12345
// becomes "12.3" in the last column.
QStringList checkCsvRow(const CheckResult &result)
{
    QStringList row{result.building, verdictText(result.verdict)};
    for (const QString &set : {history::kSettings, history::kCodes, history::kTenants}) {
        QString cell;
        for (const SetCheck &check : result.sets)
            if (check.dataSet == set && check.complete)
                cell = QString::number(check.comparison.differences());
        row << cell; // empty: not read in full
    }
    row << result.detail << result.via << result.finished.toString(Qt::ISODate)
        << QString::number(double(result.elapsedMs) / 1000.0, 'f', 1);
    return row;
}

// For example "<building>: not reachable (<reason>)"; the parentheses are left out when detail is
// empty.
QString checkLine(const CheckResult &result)
{
    QString line = result.building + QStringLiteral(": ") + verdictText(result.verdict);
    if (!result.detail.isEmpty())
        line += QStringLiteral(" (") + result.detail + QLatin1Char(')');
    return line;
}

// Cancelled, like any value outside the listed cases, falls out of the switch to the last return.
QString writeOutcomeText(WriteOutcome outcome)
{
    switch (outcome) {
    case WriteOutcome::Verified:
        return QStringLiteral("verified");
    case WriteOutcome::NotVerified:
        return QStringLiteral("not verified");
    case WriteOutcome::NotReachable:
        return QStringLiteral("not reachable");
    case WriteOutcome::Cancelled:
        break;
    }
    return QStringLiteral("cancelled");
}

WriteResult writeController(comm::ControllerLink &line, const WriteJob &job, const Cancelled &cancelled)
{
    QElapsedTimer clock;
    clock.start();
    WriteResult result;
    result.building = job.building;
    result.via = job.way.description();
    auto done = [&](WriteOutcome outcome, const QString &detail) {
        result.outcome = outcome;
        result.detail = detail;
        result.finished = QDateTime::currentDateTimeUtc();
        result.elapsedMs = clock.elapsed();
        return result;
    };
    if (cancelled && cancelled())
        return done(WriteOutcome::Cancelled, {});
    if (const QString refused = connect(line, job.way); !refused.isEmpty())
        return done(WriteOutcome::NotReachable, refused);

    // Starts as NotVerified; a cancelled tenant write or a lost line overwrites it, and a verified
    // send overrides either.
    history::Result outcome = history::Result::NotVerified;
    bool verified = false;
    bool lost = false;
    try {
        if (job.dataSet == history::kSettings) {
            verified = settings::sendSettings(line, job.settings);
        } else if (job.dataSet == history::kCodes) {
            verified = specialcodes::sendCodes(line, job.codes);
        } else {
            const tenants::RecordsWritten written =
                tenants::writeRecords(line, job.tenantLines, job.records, {}, cancelled);
            result.acknowledged = written.acknowledged;
            verified = written.outcome == tenants::WriteOutcome::Verified;
            if (written.outcome == tenants::WriteOutcome::Cancelled)
                outcome = history::Result::Cancelled;
        }
    } catch (const comm::LinkError &) {
        // lost decides the returned outcome below, ahead of cancellation or verification.
        lost = true;
        outcome = history::Result::NotResponding;
        line.Close();
    }
    // Called after the catch as well, so the session end is attempted even after the line was
    // closed on a LinkError.
    comm::endSessionAndClose(line);
    if (verified)
        outcome = history::Result::Verified;

    // For a cancelled tenant write, the entry's record is set to the number of records
    // acknowledged; for other sets, record is 0 when verified and 1 otherwise.
    if (job.dataSet == history::kTenants) {
        result.entry = history::tenantWriteEntry(job.building, result.via, job.tenantLines, job.records,
                                                 job.changesOnly, outcome, result.acknowledged, job.known);
        if (outcome == history::Result::Cancelled)
            result.entry.record = result.acknowledged;
    } else {
        result.entry = history::entryNow(job.building, job.dataSet, history::Direction::Write, outcome);
        result.entry.via = result.via;
        result.entry.values = job.dataSet == history::kSettings
                                  ? QStringList{settings::writeMessage1(job.settings), settings::writeMessage2(job.settings)}
                                  : QStringList{specialcodes::writeMessage(job.codes)};
        result.entry.record = verified ? 0 : 1;
    }
    // The order matters: a lost line reports NotReachable, then a cancel, then a missing
    // verification, and only then Verified.
    if (lost)
        return done(WriteOutcome::NotReachable, kNotResponding);
    if (outcome == history::Result::Cancelled)
        return done(WriteOutcome::Cancelled, tenants::transferCancelledMessage(result.acknowledged, int(job.records.size())));
    if (!verified)
        return done(WriteOutcome::NotVerified,
                    QStringLiteral("The Tarvix did not verify that your transmission was successful"));
    return done(WriteOutcome::Verified, {});
}

// Takes values by copy, so the caller's stored settings are left unchanged and only `box` differs
// in the result.
settings::SettingsValues withSetting(settings::SettingsValues values, const QString &box, const QString &value)
{
    settings::boxText(values, box) = value;
    return values;
}

// Takes codes by copy and replaces only the value at position `entry`, counted from 0; every other
// code is kept.
specialcodes::Codes withCode(specialcodes::Codes codes, int entry, const QString &value)
{
    codes.at(size_t(entry)) = value;
    return codes;
}

} // namespace fleet
