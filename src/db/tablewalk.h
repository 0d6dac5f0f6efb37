#pragma once
// The two steps every screen takes to reach its data: locate a table by its
// exact (case-sensitive) name, as a walk of the table list past the system
// tables would, and open a record set on it positioned on the first row.
#include "db/database.h"
#include "db/recordset.h"

namespace db {

// The table's position in the list; throws when no table has that exact name.
int locateTable(Database &database, const QString &name);

struct OpenedTable {
    std::shared_ptr<Database> database;
    int tableIndex = 0;
    TableInfo table;
    std::shared_ptr<Recordset> recordset;
};

// Open the database at `path`, locate `table`, open its record set on the first row.
OpenedTable openBuildingData(const QString &path, const QString &table);

} // namespace db
