#include "db/tablewalk.h"

namespace db {

int locateTable(Database &database, const QString &name)
{
    // tableAt throws once the walk runs past the end: the table is missing.
    int position = 0;
    while (database.tableAt(position).system)
        ++position;
    while (database.tableAt(position).name != name)
        ++position;
    return position;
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
