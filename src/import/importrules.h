#pragma once
// The rules of bringing an Access building database into one of ours, as plain
// functions: which tables belong to which building and in what order they are
// taken, what each kind of table must look like, the name proposed for the new
// file, and every text the user reads about it.
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace accessimport {

// The question names the new file the next window proposes.
QString importQuestion(const QString &newFileName);
inline const QString kImportCaption = QStringLiteral("Importing Buildings");

// A building's tenant table holds at most this many rows.
constexpr int kMaxTenants = 250;

enum class TableKind { Main, Tenants, Settings, SpecialCodes };

// The columns a table of each kind has in a database of ours, by position.
QStringList columnsOf(TableKind kind);

// A table that belongs to no row of Main is judged by its name.
TableKind kindOfName(const QString &table);

struct TableStep {
    QString table;
    TableKind kind = TableKind::Tenants;
    int building = -1; // index of its Main row; -1 for a table of no building
};

// The order tables are taken in: for each Main row's name its tenant,
// settings and special codes tables, whichever exist and were not taken
// already; then every other table of the file in its catalog order.
QList<TableStep> importOrder(const QStringList &catalog, const QStringList &mainNames);

// A file beside the source that does not exist yet: "name-imported.mdb",
// then "name-imported-2.mdb" and on.
QString proposedImportPath(const QString &source);

struct Summary {
    int buildings = 0;
    int tenants = 0;
    QStringList noSettings;
    QStringList noSpecialCodes;
    // "Oak Court: Entry Code 1011: Abernathy (location 1), Jones (location 3)"
    QStringList sharedCodes;
    // Tenants kept as they are in the file that Write will refuse, each
    // "building: why" (the field named).
    QStringList unsendable;
    // Tables that read short of the rows their definition counts, each as
    // "NAME (READ of STORED rows)": a damaged file imported in part.
    QStringList readShort;
};

// The buildings of Main's rows (names and addresses; the first row is the
// hint row) that lack a settings or special codes table among `tables`. A
// building deleted with Clear is listed by nobody and misses nothing.
void findMissingTables(const QStringList &names, const QStringList &addresses, const QStringList &tables,
                       Summary &summary);

// "N buildings, M tenants imported; K buildings had no settings table: …",
// "1 building" for one.
QString summaryText(const Summary &summary);

// The rows of a building's tenant table (ID, name, unit, phone, code) that
// Write would refuse, each "building: why", in table order; the hint row
// is none. At most kUnsendableListed are named, then how many more.
inline constexpr int kUnsendableListed = 100;
QStringList unsendableTenants(const QString &building, const QList<QVariantList> &rows);

// Why a source cannot be imported; every text names the file.
namespace why {
QString cannotOpen(const QString &file);
QString notAccess(const QString &file);
QString jet3(const QString &file);
QString ace(const QString &file);
QString password(const QString &file);
QString damaged(const QString &file);
QString noMain(const QString &file);
QString emptyMain(const QString &file);
QString mainColumns(const QString &file, int columns);
QString tableColumns(const QString &file, const QString &table);
QString tooManyTenants(const QString &file, const QString &building, int rows);
QString refusedName(const QString &file, const QString &table);
QString targetExists(const QString &target);
QString targetUnwritable(const QString &target);
QString cancelled();
} // namespace why

} // namespace accessimport
