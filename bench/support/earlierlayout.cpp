/*
 * Makes the large database again in the earlier layout, laid straight into a 1 KB-page file
 * through PageWriter rather than through the database layer, and keeps one file per building
 * count. write fills Main with a hint row and one row per building. For each building it then adds
 * a tenants table, a settings table and a special-codes table. Each of those goes through table(),
 * which records the table and an index on its ID column in the schema. earlierLayoutDatabase
 * writes to a ".part" file and renames it to the kept path only after write returns.
 */
#include "support/earlierlayout.h"
#include "support/benchtable.h"
#include "support/largedatabase.h"
#include "support/pagewriter.h"
#include "db/buildingtables.h"
#include "db/upgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace bench {

namespace {

// One table as that release's createTable made it, with its rows and its
// index, in the words that release wrote into the schema.
void table(PageWriter &file, const QString &name, const QStringList &columns, const QList<QVariantList> &rows)
{
    // Every table gets a hidden "__order" integer key ahead of its own columns, and each listed
    // column is TEXT, so {"ID", "1"} gives "\"__order\" INTEGER PRIMARY KEY, ID TEXT, 1 TEXT" with
    // each name quoted by quotedEarlierName.
    QStringList definitions{QStringLiteral("\"__order\" INTEGER PRIMARY KEY")};
    for (const QString &column : columns)
        definitions << db::quotedEarlierName(column) + QStringLiteral(" TEXT");
    const QString quoted = db::quotedEarlierName(name);
    file.schemaEntry(QStringLiteral("table"), name, name, file.table(rows),
                     QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, definitions.join(", ")));
    // The index takes its name from the table, so "Building 3" gets "Building 3 (index ID)". It is
    // built over column 0 of each row, which is ID in every table written here.
    const QString index = name + QStringLiteral(" (index ID)");
    file.schemaEntry(QStringLiteral("index"), index, name, file.index(rows, 0),
                     QStringLiteral("CREATE INDEX %1 ON %2 (\"ID\")").arg(db::quotedEarlierName(index), quoted));
}

// Turns a list of strings into one row of QVariant values, the form PageWriter's table and index
// take.
QVariantList texts(const QStringList &values)
{
    QVariantList row;
    for (const QString &value : values)
        row << value;
    return row;
}

void write(const QString &path, int buildings)
{
    PageWriter file(1024);
    // The hint row takes ID "1" and leaves its last four columns null, so building i gets ID i +
    // 1; building 1 is "2".
    QList<QVariantList> main{{"1", "Add Location", "Click Add Location to enter your first building", QVariant(),
                              QVariant(), QVariant(), QVariant()}};
    for (int i = 1; i <= buildings; ++i)
        main << texts({QString::number(i + 1), buildingName(i), "1 Main St", "555-0100", "250", "Pat", "555-0199"});
    table(file, db::kMainTable, {"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"}, main);
    for (int i = 1; i <= buildings; ++i) {
        const QString name = buildingName(i);
        QList<QVariantList> tenants{texts(db::tenantHintRow())};
        // Only the last building loses its hint row and gets 250 tenants. These carry the same
        // values that fillTenants writes in the current layout, so both layouts hold the same
        // data.
        if (i == buildings) {
            tenants.clear();
            for (int location = 1; location <= 250; ++location)
                tenants << texts({QString::number(location), QStringLiteral("Tenant %1").arg(location),
                                  QString::number(100 + location), "1-800-555-0123456",
                                  QString::number(100000 + location)});
        }
        table(file, name, {"ID", "Name", "Unit Number", "Phone", "Access Code"}, tenants);
        table(file, db::settingsTableName(name), {"ID", "1", "2", "3", "4", "5"}, db::defaultSettingsRows());
        table(file, db::specialCodesTableName(name), {"ID", "1"}, db::defaultSpecialCodesRows());
    }
    QFile out(path);
    const QByteArray bytes = file.file();
    // NewOnly refuses an existing path, so nothing is overwritten. A failed open, a short write or
    // a failed flush ends the process.
    if (!out.open(QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush())
        qFatal("cannot write the earlier layout");
}

} // namespace

void writeEarlierLayout(const QString &path, int buildings) { write(path, buildings); }

QString earlierLayoutDatabase(int buildings)
{
    // The file name always carries "layout1", whatever layout number the current database uses.
    const QString path = QDir(keptFolder()).filePath(QStringLiteral("buildings-%1-layout1.mdb").arg(buildings));
    if (QFileInfo::exists(path))
        return path;
    // A run that stopped part way leaves a ".part" file and possibly its "-journal", and both are
    // cleared before writing again.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    detail() << "making a database of " << buildings << " buildings in the earlier layout (once; it is kept in "
             << keptFolder() << ")\n";
    detail().flush();
    QElapsedTimer clock;
    clock.start();
    writeEarlierLayout(part, buildings);
    QFile::rename(part, path);
    detail() << "made in " << clock.elapsed() << " ms\n";
    detail().flush();
    return path;
}

} // namespace bench
