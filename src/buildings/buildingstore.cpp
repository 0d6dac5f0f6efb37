#include "buildings/buildingstore.h"
#include "db/buildingtables.h"

namespace buildings {

namespace {

void writeDetails(db::Recordset &rows, const BuildingFields &f)
{
    rows.setValue(db::MainAddress, f.address);
    rows.setValue(db::MainPhone, f.phone);
    rows.setValue(db::MainUnits, f.units);
    rows.setValue(db::MainManager, f.manager);
    rows.setValue(db::MainMgrPhone, f.mgrPhone);
}

// Leaves `rows` on the row with this ID, or at end-of-file.
bool seekId(db::Recordset &rows, const QString &id)
{
    rows.moveFirst();
    while (!rows.eof() && rows.text(db::MainId) != id)
        rows.moveNext();
    return !rows.eof();
}

} // namespace

AddResult addBuilding(db::Database &database, db::Recordset &, const BuildingFields &fields)
{
    // The ID and the name are worked out from Main as it is once this program
    // holds the lock for adding: rows read before it may miss another
    // program's building added meanwhile, and both would take one ID.
    db::Transaction transaction(database);
    database.lockForAdding();
    const std::unique_ptr<db::Recordset> main = database.openRecordset(db::kMainTable);
    db::Recordset &rows = *main;
    AddResult result;
    QStringList ids;
    rows.moveFirst();
    while (!rows.eof() && rows.text(db::MainName) != fields.name) {
        ids << rows.text(db::MainId);
        rows.moveNext();
        ++result.rowCount;
    }

    if (!rows.eof()) {
        if (rows.text(db::MainAddress) != db::kDeleted) {
            result.outcome = AddOutcome::Duplicate;
            return result;
        }
        rows.edit();
        writeDetails(rows, fields);
        rows.update();
        db::resetTenantTable(database, rows.text(db::MainName));
        transaction.commit();
        result.outcome = AddOutcome::Reused;
        return result;
    }

    result.id = nextBuildingId(ids);
    rows.addNew();
    rows.setValue(db::MainId, result.id);
    rows.setValue(db::MainName, fields.name);
    writeDetails(rows, fields);
    rows.update();
    if (database.walkTo(fields.name)) {
        result.outcome = AddOutcome::Duplicate;
        return result;
    }
    db::createBuildingTables(database, fields.name);
    transaction.commit();
    result.outcome = AddOutcome::Added;
    return result;
}

void modifyBuilding(db::Recordset &rows, const QString &id, const BuildingFields &fields)
{
    seekId(rows, id);
    rows.edit(); // throws when no row has this ID
    rows.setValue(db::MainName, fields.name);
    writeDetails(rows, fields);
    rows.update();
}

void clearBuilding(db::Recordset &rows)
{
    rows.edit();
    for (int column = db::MainAddress; column <= db::MainMgrPhone; ++column)
        rows.setValue(column, db::kDeleted);
    rows.update();
}

bool mayDeleteBuilding(db::Recordset &rows, const QString &id)
{
    rows.moveFirst();
    if (rows.eof() || rows.text(db::MainId) == id)
        return false;
    return seekId(rows, id);
}

void deleteBuilding(db::Recordset &rows, const QString &id)
{
    if (!mayDeleteBuilding(rows, id))
        throw db::DbError("the hint row stays");
    rows.deleteCurrent();
}

} // namespace buildings
