#pragma once
// One building's controller in a check of many, or one building's write of
// many: what the database held (taken before the line is touched), the
// exchanges on a line of its own, and the outcome. Runs on whatever thread
// owns the line; touches neither the database nor the session.
#include "history/historyentry.h"
#include "link/controllerlink.h"
#include "reports/comparison.h"
#include "settings/settingsrules.h"
#include "specialcodes/specialcodes.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

namespace fleet {

// How a building's controller is reached: the device server remembered for
// it, or a number dialled through the modem on the comm port.
struct Way {
    std::optional<comm::NetworkAddress> network;
    std::optional<QString> dial;
    qint16 commPort = 1;
    bool throughModem() const { return !network && dial.has_value(); }
    // "Network 10.0.0.5:4001", "Modem 5550100": how the history names the line.
    QString description() const;
};

// What the database holds for one building, as its screens load it.
struct Snapshot {
    QString building;
    Way way;
    settings::SettingsValues settings;
    specialcodes::Codes codes;
    QStringList tenantLines; // the tenant list's own lines
    int tenantRecords = 250; // how many records a read asks for
};

enum class Verdict {
    Same,          // every data set read in full and matched
    Differs,       // read in full, and at least one data set differs
    NotReachable,  // no connection, no handshake, or the line failed or fell silent
    NotUnderstood, // a reply that is not what the request asks for
    Cancelled,     // stopped by the user before the check was complete
    NotBegun,      // a cancel came before its turn
};
QString verdictText(Verdict verdict); // "same", "differs", "not reachable", ...

// One data set of a check: whether it was read in full, and how it compares.
struct SetCheck {
    QString dataSet;       // history::kSettings, kCodes or kTenants
    bool complete = false; // every request answered as asked
    QStringList values;    // what was read, as the history keeps it
    int silentExchanges = 0;
    reports::Comparison comparison;
};

struct CheckResult {
    QString building;
    QString via;
    Verdict verdict = Verdict::NotReachable;
    QString detail; // "settings 2, tenants 5", or why it could not be checked
    QList<SetCheck> sets; // those attempted, in the order read
    QDateTime finished;   // UTC
    qint64 elapsedMs = 0;
};

using Cancelled = std::function<bool()>;

// Connects, reads settings, special codes and tenants, compares each with
// `snapshot` and ends the session with "BY". `cancelled` is asked between
// exchanges: a check stopped part-way is Cancelled, never Same.
CheckResult checkController(comm::ControllerLink &line, const Snapshot &snapshot, const Cancelled &cancelled = {});

// The history entries of a check's reads (a read broken off is one entry, not responding).
QList<history::Entry> historyEntries(const CheckResult &result);

// "differs: settings 2, tenants 5" as a list line.
QStringList checkCsvHeader();
QStringList checkCsvRow(const CheckResult &result);
QString checkLine(const CheckResult &result);

// One building's write of one data set: the values as they go out, prepared
// and checked on the database's side before any line is touched.
struct WriteJob {
    QString building;
    Way way;
    QString dataSet; // history::kSettings, kCodes or kTenants
    settings::SettingsValues settings; // validated
    specialcodes::Codes codes;         // checked
    QStringList tenantLines;
    QList<int> records; // the tenant records to send, from 0, in order
    bool changesOnly = false;
    int setField = -1; // the one value set in all the buildings, or -1
    std::optional<history::KnownState> known; // the controller's tenant list before a changes-only write
};

enum class WriteOutcome { Verified, NotVerified, NotReachable, Cancelled };
QString writeOutcomeText(WriteOutcome outcome);

struct WriteResult {
    QString building;
    QString via;
    WriteOutcome outcome = WriteOutcome::NotReachable;
    QString detail;
    int acknowledged = 0; // tenant records that went in
    history::Entry entry; // empty building when nothing was sent
    QDateTime finished;
    qint64 elapsedMs = 0;
};

// Connects, sends the data set and checks every acknowledgement, ends with "BY".
WriteResult writeController(comm::ControllerLink &line, const WriteJob &job, const Cancelled &cancelled = {});

// "Set this one value in all of them": `box` (a settings box name) set to
// `value` in a building's stored settings, every other value kept.
settings::SettingsValues withSetting(settings::SettingsValues values, const QString &box, const QString &value);
specialcodes::Codes withCode(specialcodes::Codes codes, int entry, const QString &value);

} // namespace fleet
