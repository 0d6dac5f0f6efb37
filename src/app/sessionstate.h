#pragma once
// The program-wide variables every screen reads and writes directly. One
// instance lives for the whole run; all access is from the user-interface
// thread, so nothing is locked.
#include "db/database.h"
#include "db/recordset.h"
#include "db/tablewalk.h"

#include <QString>

#include <memory>

namespace app {

struct SessionState {
    qint16 CommPort = 0;
    QString LastReply;
    QString DatabasePath;
    QString BuildingName;
    qint16 RecordCount = 0;
    QString CurrentId;
    qint16 TenantIndex = 0;
    int TableIndex = 0; // wider than 16 bits: a file of 11,000 buildings holds 33,001 tables
    std::shared_ptr<db::Database> ActiveDatabase;
    db::TableInfo ActiveTable;
    QString ActiveIndex;
    std::shared_ptr<db::Recordset> ActiveRecordset;
    bool Connected = false;
    QString CurrentScreen;
    QString ReportFileName;
    QString ViewFileName;
    QString BuildingPhone;
    qint16 UnitCount = 0;
    QString LastBuildingName;
    // Said once in the building screen's status (a database others may read).
    QString StartWarning;

    // Opens DatabasePath, locates `table` and holds its record set, on the
    // first row, in the Active* fields. Throws db::DbError.
    void openBuildingData(const QString &table);
};

SessionState &session();
// Back to the initial values (a fresh run; used by tests between cases).
void resetSession();

} // namespace app
