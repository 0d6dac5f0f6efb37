/*
 * Holds the single session instance and opens a building table into its Active fields;
 * resetSession replaces it with default values.
 */
#include "app/sessionstate.h"

namespace app {

void SessionState::openBuildingData(const QString &table)
{
    db::OpenedTable opened = db::openBuildingData(DatabasePath, table);
    ActiveDatabase = std::move(opened.database);
    TableIndex = opened.tableIndex;
    ActiveTable = opened.table;
    ActiveRecordset = std::move(opened.recordset);
}

SessionState &session()
{
    static SessionState state;
    return state;
}

void resetSession() { session() = SessionState(); }

} // namespace app
