/*
 * Holds the import's rules and texts as plain functions; the only file access is checking whether
 * a proposed path exists. columnsOf and kindOfName say what each kind of table looks like, and
 * importOrder lays out the steps the child takes. findMissingTables and unsendableTenants fill a
 * Summary, which summaryText turns into one sentence. The why functions give each refusal's text
 * with the file named.
 */
#include "import/importrules.h"
#include "db/buildingtables.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenantrules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace accessimport {

namespace {
// kindOfName and importOrder both match table names against these prefixes, so changing one
// changes how tables are both found and judged.
const QString kSettingsPrefix = QStringLiteral("Settings:");
const QString kCodesPrefix = QStringLiteral("SpecialCodes:");
} // namespace

QStringList columnsOf(TableKind kind)
{
    switch (kind) {
    case TableKind::Main:
        // Columns are given by position; the child compares only their count with the source
        // table's, then writes the table under these names.
        return {"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"};
    case TableKind::Tenants:
        return {"ID", "Name", "Unit Number", "Phone", "Access Code"};
    case TableKind::Settings:
        return {"ID", "1", "2", "3", "4", "5"};
    case TableKind::SpecialCodes:
        return {"ID", "1"};
    }
    // Reached only by a value outside the four kinds.
    return {};
}

TableKind kindOfName(const QString &table)
{
    if (table.startsWith(kSettingsPrefix))
        return TableKind::Settings;
    if (table.startsWith(kCodesPrefix))
        return TableKind::SpecialCodes;
    // Any name without either prefix counts as a tenant table, and the prefixes are matched
    // case-sensitively: "Settings:Oak" is Settings, while "Oak" and "settings:Oak" are Tenants.
    return TableKind::Tenants;
}

QList<TableStep> importOrder(const QStringList &catalog, const QStringList &mainNames)
{
    const QSet<QString> present(catalog.cbegin(), catalog.cend());
    // Main is marked taken from the start, so it never becomes a step; the child writes it before
    // any step.
    QSet<QString> taken{QStringLiteral("Main")};
    QList<TableStep> steps;
    // Rows start at 0, so the hint row's tables become steps too, with building 0.
    for (int row = 0; row < mainNames.size(); ++row) {
        const QString &name = mainNames[row];
        if (name.isNull())
            continue;
        const QList<std::pair<QString, TableKind>> own{{name, TableKind::Tenants},
                                                       {kSettingsPrefix + name, TableKind::Settings},
                                                       {kCodesPrefix + name, TableKind::SpecialCodes}};
        // The order is fixed: tenants, settings, special codes. When a name repeats in Main, the
        // first row takes its tables, so they keep that row's index.
        for (const auto &[table, kind] : own) {
            if (present.contains(table) && !taken.contains(table)) {
                taken.insert(table);
                steps << TableStep{table, kind, row};
            }
        }
    }
    // Leftover tables keep catalog order and get building -1. Example: catalog {Main, Oak,
    // Settings:Oak, Log} with names {Elm, Oak} gives Oak and Settings:Oak for row 1, then Log as
    // Tenants with -1.
    for (const QString &table : catalog) {
        if (!taken.contains(table)) {
            taken.insert(table);
            steps << TableStep{table, kindOfName(table), -1};
        }
    }
    return steps;
}

QString importQuestion(const QString &newFileName)
{
    return QStringLiteral("This is an Access database. Import its buildings into a new database, \"%1\"?")
        .arg(newFileName);
}

QString proposedImportPath(const QString &source)
{
    const QFileInfo info(source);
    // A source without a suffix still gets "mdb".
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("mdb") : info.suffix();
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("-imported"));
    QString candidate = stem + QLatin1Char('.') + suffix;
    // Counts from 2 until a name is free: with "Bldg-imported.mdb" taken, "Bldg-imported-2.mdb" is
    // tried next, then "-3" and so on. The check is made now, and nothing reserves the name.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(suffix);
    return candidate;
}

void findMissingTables(const QStringList &names, const QStringList &addresses, const QStringList &tables,
                       Summary &summary)
{
    const QSet<QString> present(tables.cbegin(), tables.cend());
    QSet<QString> reported;
    // Row 0 is the hint row and is never reported.
    for (qsizetype row = 1; row < names.size(); ++row) {
        const QString &name = names[row];
        // A name is reported once even when several rows carry it; an address missing for a row
        // reads as empty and so does not count as deleted.
        if (name.isNull() || reported.contains(name) || addresses.value(row) == db::kDeleted)
            continue;
        reported.insert(name);
        if (!present.contains(db::settingsTableName(name)))
            summary.noSettings << name;
        if (!present.contains(db::specialCodesTableName(name)))
            summary.noSpecialCodes << name;
    }
}

namespace {
QString counted(qsizetype count, const QString &one, const QString &many)
{
    // counted(1, …) gives "1 building"; counted(0, …) and counted(3, …) give the plural.
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}
} // namespace

QString summaryText(const Summary &summary)
{
    const QString building = QStringLiteral("building");
    const QString buildings = QStringLiteral("buildings");
    // The counts always come first, then each non-empty list adds one clause in a fixed order,
    // e.g. "2 buildings, 40 tenants imported; 1 building had no settings table: Oak".
    QString text = counted(summary.buildings, building, buildings) + QStringLiteral(", ") +
                   counted(summary.tenants, QStringLiteral("tenant"), QStringLiteral("tenants")) +
                   QStringLiteral(" imported");
    if (!summary.noSettings.isEmpty())
        text += QStringLiteral("; %1 had no settings table: %2")
                    .arg(counted(summary.noSettings.size(), building, buildings),
                         summary.noSettings.join(QStringLiteral(", ")));
    if (!summary.noSpecialCodes.isEmpty())
        text += QStringLiteral("; %1 had no special codes table: %2")
                    .arg(counted(summary.noSpecialCodes.size(), building, buildings),
                         summary.noSpecialCodes.join(QStringLiteral(", ")));
    if (!summary.sharedCodes.isEmpty())
        text += QStringLiteral("; tenants sharing an Entry Code (the Tarvix cannot tell them apart): ") +
                summary.sharedCodes.join(QStringLiteral("; "));
    if (!summary.unsendable.isEmpty())
        text += QStringLiteral("; %1 are kept as they are but cannot be written to a Tarvix until "
                               "corrected: %2")
                    .arg(counted(summary.unsendable.size(), QStringLiteral("tenant"), QStringLiteral("tenants")),
                         summary.unsendable.join(QStringLiteral("; ")));
    if (!summary.readShort.isEmpty())
        text += QStringLiteral("; %1 could not be read whole, the file is damaged there: %2")
                    .arg(counted(summary.readShort.size(), QStringLiteral("table"), QStringLiteral("tables")),
                         summary.readShort.join(QStringLiteral(", ")));
    return text;
}

QStringList unsendableTenants(const QString &building, const QList<QVariantList> &rows)
{
    QStringList found;
    int more = 0;
    // The record index passed to recordWriteProblem is the row's position in the table, with the
    // hint row included.
    for (int record = 0; record < rows.size(); ++record) {
        const QVariantList &row = rows[record];
        auto text = [&row](int column) { return row.value(column).toString(); };
        const tenants::TenantFields fields{text(tenants::TenantId), text(tenants::TenantName),
                                           text(tenants::TenantUnit), text(tenants::TenantPhone),
                                           text(tenants::TenantCode)};
        // The first row is skipped only when its unit reads as the hint unit; otherwise it is
        // checked like any other row.
        if (record == 0 && tenants::isHintUnit(fields.unit))
            continue;
        const std::optional<QString> problem =
            tenants::recordWriteProblem(record, tenants::TenantListLine(fields));
        if (!problem)
            continue;
        // With 103 problem rows, the first 100 are named and the last entry reads "building: 3
        // more".
        if (found.size() < kUnsendableListed)
            found << building + QStringLiteral(": ") + *problem;
        else
            ++more;
    }
    if (more > 0)
        found << building + QStringLiteral(": %1 more").arg(more);
    return found;
}

namespace why {

namespace {
// Only the file's name, without its folder, goes into these texts; the target texts instead show
// the full path in native separators.
QString named(const QString &file) { return QFileInfo(file).fileName(); }
} // namespace

QString cannotOpen(const QString &file)
{
    return QStringLiteral("%1 cannot be opened for reading.").arg(named(file));
}
QString notAccess(const QString &file)
{
    return QStringLiteral("%1 is not an Access database.").arg(named(file));
}
QString jet3(const QString &file)
{
    return QStringLiteral("%1 is an Access 97 database. Only Access 2000 databases can be imported: "
                          "convert it to Access 2000 format first.")
        .arg(named(file));
}
QString ace(const QString &file)
{
    return QStringLiteral("%1 is an Access 2007 or later database (.accdb). Only Access 2000 databases "
                          "can be imported: save it in Access 2000 format (.mdb) first.")
        .arg(named(file));
}
QString password(const QString &file)
{
    return QStringLiteral("%1 is protected by a database password. Remove the password in Access, "
                          "then import it.")
        .arg(named(file));
}
QString damaged(const QString &file)
{
    return QStringLiteral("%1 is damaged or incomplete and cannot be imported.").arg(named(file));
}
QString noMain(const QString &file)
{
    return QStringLiteral("%1 has no table Main: it is not a building database.").arg(named(file));
}
QString emptyMain(const QString &file)
{
    return QStringLiteral("The table Main of %1 is empty: it is not a building database.").arg(named(file));
}
QString mainColumns(const QString &file, int columns)
{
    // The count shown is the source table's, set beside the 7 text columns expected.
    return QStringLiteral("The table Main of %1 has other columns than a building database "
                          "(%2 columns; a building database has 7 text columns).")
        .arg(named(file))
        .arg(columns);
}
QString tableColumns(const QString &file, const QString &table)
{
    return QStringLiteral("The table \"%1\" of %2 has other columns than a building's table.")
        .arg(table, named(file));
}
QString tooManyTenants(const QString &file, const QString &building, int rows)
{
    return QStringLiteral("The tenant table \"%1\" of %2 holds %3 tenants; a building holds at most %4.")
        .arg(building, named(file))
        .arg(rows)
        .arg(kMaxTenants);
}
QString refusedName(const QString &file, const QString &table)
{
    return QStringLiteral("The table name \"%1\" of %2 cannot be used in a database of ours.")
        .arg(table, named(file));
}
QString targetExists(const QString &target)
{
    return QStringLiteral("%1 already exists: the import makes a new file and never replaces one.")
        .arg(QDir::toNativeSeparators(target));
}
QString targetUnwritable(const QString &target)
{
    return QStringLiteral("The new database %1 could not be written.").arg(QDir::toNativeSeparators(target));
}
QString cancelled() { return QStringLiteral("The import was cancelled; no database was made."); }

} // namespace why

} // namespace accessimport
