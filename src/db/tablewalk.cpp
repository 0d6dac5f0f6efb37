#include "db/tablewalk.h"

namespace db {

int locateTable(Database &database, const QString &name)
{
    // A lookup with the walk's own result: 30,001 names are not scanned per screen.
    const std::optional<int> position = database.walkTo(name);
    if (!position)
        throw DbError("no table has that name");
    return *position;
}

OpenedTable openBuildingData(const QString &path, const QString &table)
{
    OpenedTable opened;
    opened.database = Database::open(path);
    opened.tableIndex = locateTable(*opened.database, table);
    opened.table = opened.database->tableAt(opened.tableIndex);
    opened.recordset = opened.database->openRecordset(opened.table.name);
    opened.recordset->moveFirst();
    return opened;
}

} // namespace db
