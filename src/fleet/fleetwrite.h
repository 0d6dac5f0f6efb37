#pragma once
// The write of one data set to many buildings, planned before any line is
// touched: what the person chose, each building's values checked as a single
// write checks them, and the line the confirmation shows for it. The window
// and tarvix-cli both plan through here.
#include "fleet/fleetcheck.h"

#include <optional>

namespace fleet {

// A data set, whole or changes only, and at most one value set in all of them.
struct WriteChoice {
    QString dataSet; // history::kSettings, kCodes or kTenants
    bool changesOnly = false;
    int field = -1; // into fieldNames(dataSet); -1: each building's values as stored
    QString value;
};

// The fields one value may be set in, by the names their screen shows
// ("PBX Number", "Entry Point 2 Facility Code 3", "Master Entry Code"), in
// the screen's tab order; none for the tenant list.
QStringList fieldNames(const QString &dataSet);
// A field by its screen name or by its box's short name ("PBXNumber"), any case; -1 when none.
int fieldIndex(const QString &dataSet, const QString &name);

inline const QString kChangesOnlyTenants = QStringLiteral("Changes only writes the tenant list only");

// What is wrong with the choice itself, before any building is looked at:
// changes only of settings, a value for the tenant list, a value its box's
// key or length rule would refuse. Empty when it may go on.
QString refusedChoice(const WriteChoice &choice);

// One building as the database holds it, read on the database's thread.
struct StoredBuilding {
    QString building;
    std::optional<Way> way; // none: no way to reach it is set
    settings::SettingsValues settings;
    specialcodes::Codes codes;
    QStringList tenantLines;
    bool tenantsStarted = true; // false while the list's first row is its hint row
    std::optional<history::KnownState> known; // the controller's tenant list, for changes only
};

struct PlannedWrite {
    QString building;
    std::optional<WriteJob> job; // none when it cannot be written
    QString refusal;             // why not, a whole sentence
    QString sends;               // "the whole settings", "3 changed tenants", "Master Entry Code = 654321"
    bool reachable() const { return job.has_value() || refusal.isEmpty(); }
};

// Checks the building's values with the choice applied, as a single write
// does, and makes its job. `choice` must have passed refusedChoice.
PlannedWrite planWrite(const StoredBuilding &stored, const WriteChoice &choice);

// "Oak Court: the whole tenant list (12 records)", or the refusal.
QString confirmLine(const PlannedWrite &plan);

// Whether the database takes what a verified write sent: the settings with
// the paddings the write made, the special codes when one value was set.
bool storesAfterWrite(const WriteJob &job);

// "Oak Court: not reachable (The Tarvix is not responding)" as a list line.
QString writeLine(const WriteResult &result);

} // namespace fleet
