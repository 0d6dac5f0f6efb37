#pragma once
// The database's side of a check of many, read on the thread that owns the
// database before any line is touched: the buildings that have a way set,
// and each one's three data sets. Throws db::DbError.
#include "db/tablewalk.h"
#include "fleet/fleetcheck.h"
#include "fleet/fleetwrite.h"

#include <QList>

namespace fleet {

struct Reachable {
    QString building;
    Way way;
    QString units; // the building's number of tenants, as typed
    bool hasWay = true; // false: no way is set, or it is set to none
};

// The live buildings of the database whose controller has a way set, in list order.
QList<Reachable> reachableBuildings(const QString &databasePath, qint16 commPort);
// Every live building, those without a way among them.
QList<Reachable> liveBuildings(const QString &databasePath, qint16 commPort);

// A building's stored values for a write of `dataSet`; for changes only
// with the controller's last known tenant list from its history.
StoredBuilding storedFor(const QString &databasePath, const Reachable &building, const QString &dataSet,
                         bool changesOnly);
// After a verified write that storesAfterWrite: the table that keeps what
// was sent, and keeping it there.
QString writtenTable(const WriteJob &job);
void storeWritten(db::OpenedTable &table, const WriteJob &job);
Snapshot snapshotOf(const QString &databasePath, const Reachable &building);

// The check's list as a report: one line per building, saved and printed
// through the report flow.
reports::Report checkReport(const QList<CheckResult> &results, const QDate &date);

} // namespace fleet
