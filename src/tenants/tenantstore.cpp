/*
 * Finds and writes tenant rows through a db::Recordset. A new row is found by its exact ID text,
 * while moveToLocation compares numeric values. storeTenant positions on its row, then calls
 * addNew or edit, sets the four fields and calls update, in that order.
 */
#include "tenants/tenantstore.h"
#include "app/numericreading.h"
#include "db/database.h"
#include "db/recordset.h"

namespace tenants {

namespace {

// When no row matches, the recordset is left at end-of-file.
bool moveToId(db::Recordset &rows, const QString &id)
{
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        if (readTenantRow(rows).id == id)
            return true;
    return false;
}

} // namespace

bool moveToLocation(db::Recordset &rows, const QString &location)
{
    const double wanted = app::valueOf(location);
    // Comparing numbers lets "07" find the row with ID "7".
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        if (app::valueOf(readTenantRow(rows).id) == wanted)
            return true;
    return false;
}

StoreResult storeTenant(db::Recordset &rows, const TenantFields &boxes, bool isNew, qint16 recordCount,
                        const TenantFields &shown)
{
    if (rows.columnCount() < TenantColumns)
        throw db::DbError("a tenant table without its five columns");
    if (isNew) {
        const QString id = QString::number(recordCount + 1);
        // A row already holding the next number refuses the add rather than duplicating the
        // location.
        if (moveToId(rows, id))
            return {StoreOutcome::Taken, id};
        rows.addNew();
        rows.setValue(TenantId, id);
    } else {
        if (!moveToId(rows, boxes.id))
            return {StoreOutcome::Missing, boxes.id};
        // The staleness test runs only when `shown` is the same row; a `shown` with a different
        // ID, such as the default, skips it.
        if (shown.id == boxes.id && readTenantRow(rows) != shown)
            throw db::RowChanged();
        rows.edit();
    }
    rows.setValue(TenantName, boxes.name);
    rows.setValue(TenantUnit, boxes.unit);
    rows.setValue(TenantPhone, boxes.phone);
    rows.setValue(TenantCode, boxes.code);
    rows.update();
    return {isNew ? StoreOutcome::Added : StoreOutcome::Edited, isNew ? QString::number(recordCount + 1) : boxes.id};
}

} // namespace tenants
