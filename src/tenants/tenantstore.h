#pragma once
// Apply's writes to a building's tenant table. A location keeps its row for
// good (its ID is the tenant's memory location in the controller), so rows are
// only ever added or edited, never deleted.
#include "tenants/tenantline.h"

namespace db {
class Recordset;
}

namespace tenants {

// Moves to the first row whose ID has the numeric value of `location`, as a
// list selection does; false (and at end-of-file) when there is none.
bool moveToLocation(db::Recordset &rows, const QString &location);

enum class StoreOutcome {
    Added,   // a new row with the next location number
    Edited,  // the row with the boxes' ID
    Missing, // no row has the boxes' ID any more: nothing written
    Taken,   // a row already has the new location number: nothing written
};

struct StoreResult {
    StoreOutcome outcome = StoreOutcome::Edited;
    QString id; // the location written, or refused
};

// A new location (`isNew`) gets the number `recordCount` + 1 and a row of its
// own; otherwise the row whose ID is exactly `boxes.id` gets the name, unit,
// phone and code, its ID untouched. When the table has changed under the
// screen so that the row is gone, or the new number is already used, nothing
// is written: a stray or duplicate location would reach the controller.
// An edit of the row the screen showed as `shown` (same ID) that another user
// has changed since throws db::RowChanged, as does one changed during the
// write. Throws db::DbError (a table with fewer than five columns, a failed write).
StoreResult storeTenant(db::Recordset &rows, const TenantFields &boxes, bool isNew, qint16 recordCount,
                        const TenantFields &shown = {});

} // namespace tenants
