/*
 * Reads from the building database what a check or write of many controllers needs, all before any
 * worker starts: the live buildings in list order with the way each is reached, and per building
 * either a full snapshot of its three data sets or just the set a write touches. liveBuildings
 * walks the main table and lets buildings::listMain pick and order the rows, then asks comm for
 * each one's reach; reachableBuildings filters that list. The rest stores a written set back and
 * turns check results into a report.
 */
#include "fleet/fleetdata.h"

#include "buildings/buildingrules.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "db/tablewalk.h"
#include "link/networkstore.h"
#include "settings/settingsstore.h"
#include "specialcodes/specialcodesstore.h"
#include "history/historystore.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrules.h"
#include "tenants/tenanttransfer.h"

namespace fleet {

// Keeps liveBuildings' order and drops each entry whose hasWay was cleared because its reach is
// None or Unset.
QList<Reachable> reachableBuildings(const QString &databasePath, qint16 commPort)
{
    QList<Reachable> reachable;
    for (const Reachable &b : liveBuildings(databasePath, commPort))
        if (b.hasWay)
            reachable << b;
    return reachable;
}

QList<Reachable> liveBuildings(const QString &databasePath, qint16 commPort)
{
    db::OpenedTable main = db::openBuildingData(databasePath, db::kMainTable);
    db::Recordset &rows = *main.recordset;
    QList<buildings::MainRowSummary> summaries;
    QList<QStringList> all;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        // A row shorter than a column yields an empty string there, so every row still gives three
        // cells.
        auto text = [&rows](int column) { return column < rows.columnCount() ? rows.text(column) : QString(); };
        // all and summaries grow in step, so a row index from listMain addresses both; all holds
        // name, phone and units at 0, 1 and 2.
        all << QStringList{text(db::MainName), text(db::MainPhone), text(db::MainUnits)};
        summaries << buildings::MainRowSummary{text(db::MainName), text(db::MainAddress)};
    }
    QList<Reachable> reachable;
    for (int row : buildings::listMain(summaries).listedRows) {
        if (row == 0)
            continue; // the hint row
        Reachable b{all[row][0], {}, all[row][2]};
        b.way.commPort = commPort;
        // Network takes the stored network address and Modem the phone from the main row. None and
        // Unset get no way and leave the list through reachableBuildings. The comm port is set in
        // every case.
        switch (comm::loadReach(*main.database, b.building)) {
        case comm::Reach::Network:
            b.way.network = comm::loadNetworkAddress(*main.database, b.building);
            break;
        case comm::Reach::Modem:
            b.way.dial = all[row][1];
            break;
        case comm::Reach::None:
        case comm::Reach::Unset:
            b.hasWay = false;
            break;
        }
        reachable << b;
    }
    return reachable;
}

Snapshot snapshotOf(const QString &databasePath, const Reachable &building)
{
    Snapshot snapshot;
    snapshot.building = building.building;
    snapshot.way = building.way;
    // Each data set opens its own table; the opened table is a temporary that lasts to the end of
    // the statement, while the loader reads it.
    snapshot.settings = settings::loadSettings(*db::openBuildingData(databasePath, db::settingsTableName(building.building)).recordset);
    snapshot.codes = specialcodes::loadCodes(*db::openBuildingData(databasePath, db::specialCodesTableName(building.building)).recordset);
    snapshot.tenantLines = tenants::tenantListLines(*db::openBuildingData(databasePath, building.building).recordset);
    // Only the count of tenant records to read is derived here, from the units as typed.
    snapshot.tenantRecords = tenants::recordsToRead(buildings::unitCountOf(building.units));
    return snapshot;
}

StoredBuilding storedFor(const QString &databasePath, const Reachable &building, const QString &dataSet,
                         bool changesOnly)
{
    StoredBuilding stored;
    stored.building = building.building;
    if (building.hasWay)
        stored.way = building.way;
    // Only the data set being written is loaded; anything other than kSettings or kCodes is taken
    // as the tenant list.
    if (dataSet == history::kSettings) {
        stored.settings =
            settings::loadSettings(*db::openBuildingData(databasePath, db::settingsTableName(building.building)).recordset);
    } else if (dataSet == history::kCodes) {
        stored.codes = specialcodes::loadCodes(
            *db::openBuildingData(databasePath, db::specialCodesTableName(building.building)).recordset);
    } else {
        db::OpenedTable table = db::openBuildingData(databasePath, building.building);
        db::Recordset &rows = *table.recordset;
        // readTenantRow reads the current row, so the cursor goes to the first row first; an empty
        // table counts as not started.
        rows.moveFirst();
        // As on the list screen: while its first row is the hint row the list has not been started.
        stored.tenantsStarted = !rows.eof() && !tenants::isHintUnit(tenants::readTenantRow(rows).unit);
        stored.tenantLines = tenants::tenantListLines(rows);
        if (changesOnly)
            stored.known = history::knownTenantState(history::HistoryStore(*table.database).entries(building.building).entries);
    }
    return stored;
}

QString writtenTable(const WriteJob &job)
{
    // Anything but settings maps to the special codes table; callers use it only when
    // storesAfterWrite holds, which is for settings or codes alone.
    return job.dataSet == history::kSettings ? db::settingsTableName(job.building)
                                             : db::specialCodesTableName(job.building);
}

void storeWritten(db::OpenedTable &table, const WriteJob &job)
{
    // A tenant-list job stores nothing here.
    if (job.dataSet == history::kSettings)
        settings::storeSettings(*table.database, *table.recordset, job.settings);
    else if (job.dataSet == history::kCodes)
        specialcodes::storeCodes(*table.database, *table.recordset, job.codes);
}

reports::Report checkReport(const QList<CheckResult> &results, const QDate &date)
{
    reports::Report report;
    report.proposedName = QStringLiteral("Controller check");
    const QString title = QStringLiteral("Controller check                    ") + reports::shortDate(date);
    report.fileLines << title << QString();
    report.printLines << reports::PrintLine{title, 12, true} << reports::PrintLine{};
    for (const CheckResult &result : results) {
        const QString line = checkLine(result);
        report.fileLines << line;
        report.printLines << reports::PrintLine{line};
    }
    return report;
}

} // namespace fleet
