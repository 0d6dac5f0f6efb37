#pragma once
// The building screen's writes to Main and a building's tables. Each runs as
// one transaction: on failure (it throws db::DbError) nothing it began stays.
#include "buildings/buildingrules.h"
#include "db/database.h"
#include "db/recordset.h"

namespace buildings {

enum class AddOutcome { Added, Reused, Duplicate };

struct AddResult {
    AddOutcome outcome = AddOutcome::Added;
    QString id;     // the new building's ID when added
    int rowCount = 0; // rows of Main before the add
};

// Adds a building under `fields.name` to Main (`rows`, a record set on it, is
// not relied on: Main is read again under the lock for adding):
// a live building of that exact name is a duplicate; a deleted one is brought
// back (its settings and special codes kept, its tenants back to the hint
// row); a new name gets the next ID and its three tables with their first rows.
AddResult addBuilding(db::Database &database, db::Recordset &rows, const BuildingFields &fields);

// Writes columns 1 to 6 of the Main row whose ID is `id`.
void modifyBuilding(db::Recordset &rows, const QString &id, const BuildingFields &fields);

// Marks the current row of Main deleted; its tables stay.
void clearBuilding(db::Recordset &rows);

// Whether the Main row with this ID may be deleted outright: never the first
// row (the hint row), so Main always keeps a row to show.
bool mayDeleteBuilding(db::Recordset &rows, const QString &id);
void deleteBuilding(db::Recordset &rows, const QString &id);

} // namespace buildings
