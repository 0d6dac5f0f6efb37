/*
 * Makes and keeps the shared large database through the database layer. keptFolder picks the
 * folder, and largeDatabase names the file from the building count and kFileLayout. If that file
 * exists it is returned as it is. Otherwise the file is built under a ".part" name: all buildings
 * are added in one transaction, the last building's tenants are filled, every database is closed,
 * and only then is the file renamed.
 */
#include "support/largedatabase.h"
#include "support/benchtable.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace bench {

QString keptFolder()
{
    // An empty TARVIX_BENCH_DIR counts as unset. The folder is created, if needed, on every call.
    const QString configured = qEnvironmentVariable("TARVIX_BENCH_DIR");
    const QString folder = configured.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarvix-bench") : configured;
    QDir().mkpath(folder);
    return folder;
}

QString buildingName(int number) { return QStringLiteral("Building %1").arg(number); }

namespace {

// Moves on whenever the database layer lays a new file out differently, so a
// file kept from before is not measured in its place (3: the fixed schema).
constexpr int kFileLayout = 3;

// Deletes the table's first row, then adds 250 tenants. Location 7, for example, gives "Tenant 7",
// unit "107" and access code "100007".
void fillTenants(db::Database &database, const QString &building)
{
    auto rows = database.openRecordset(building);
    rows->moveFirst();
    rows->deleteCurrent();
    for (int location = 1; location <= 250; ++location) {
        rows->addNew();
        const QStringList values{QString::number(location), QStringLiteral("Tenant %1").arg(location),
                                 QString::number(100 + location), QStringLiteral("1-800-555-0123456"),
                                 QString::number(100000 + location)};
        for (int column = 0; column < values.size(); ++column)
            rows->setValue(column, values[column]);
        rows->update();
    }
}

} // namespace

QString largeDatabase(int buildings)
{
    // 10000 buildings with layout 3 give "buildings-10000-layout3.mdb".
    const QString path = QDir(keptFolder()).filePath(QStringLiteral("buildings-%1-layout%2.mdb").arg(buildings).arg(kFileLayout));
    if (QFileInfo::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    detail() << "making a database of " << buildings << " buildings (once; it is kept in " << keptFolder()
             << ")\n";
    detail().flush();
    QElapsedTimer clock;
    clock.start();
    db::createBuildingDatabase(part);
    {
        auto database = db::Database::open(part);
        auto rows = database->openRecordset(db::kMainTable);
        // The building inserts and the tenant fill share one transaction, committed after
        // fillTenants.
        db::Transaction transaction(*database);
        for (int i = 1; i <= buildings; ++i) {
            const buildings::BuildingFields fields{buildingName(i), QStringLiteral("1 Main St"),
                                                   QStringLiteral("555-0100"), QStringLiteral("250"),
                                                   QStringLiteral("Pat"), QStringLiteral("555-0199")};
            buildings::addBuilding(*database, *rows, fields);
        }
        fillTenants(*database, buildingName(buildings));
        transaction.commit();
    }
    // Every database is closed before the rename, after the block has released this one.
    db::Database::closeAll();
    QFile::rename(part, path);
    detail() << "made in " << clock.elapsed() / 1000 << " s\n";
    detail().flush();
    return path;
}

} // namespace bench
