#pragma once
// The database's side of a check of many, read on the thread that owns the
// database before any line is touched: the buildings that have a way set,
// and each one's three data sets. Throws db::DbError.
#include "fleet/fleetcheck.h"

#include <QList>

namespace fleet {

struct Reachable {
    QString building;
    Way way;
    QString units; // the building's number of tenants, as typed
};

// The live buildings of the database whose controller has a way set, in list order.
QList<Reachable> reachableBuildings(const QString &databasePath, qint16 commPort);
Snapshot snapshotOf(const QString &databasePath, const Reachable &building);

// The check's list as a report: one line per building, saved and printed
// through the report flow.
reports::Report checkReport(const QList<CheckResult> &results, const QDate &date);

} // namespace fleet
