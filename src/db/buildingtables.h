#pragma once
// The tables of a building database: Main, and per building its tenant table
// (named like the building), "Settings:" and "SpecialCodes:" tables, each with
// the rows a new building starts with.
#include "db/database.h"

#include <QStringList>

namespace db {

inline const QString kMainTable = QStringLiteral("Main");
inline const QString kDeleted = QStringLiteral("deleted");

// Positions of Main's columns.
enum MainColumn { MainId, MainName, MainAddress, MainPhone, MainUnits, MainManager, MainMgrPhone };

// The program's own tables begin with a blank, which no building name has
// (names are trimmed), so no building's tables can ever take their names.
// A building's device-server address: one row of these columns.
inline const QString kNetworkTablePrefix = QStringLiteral(" Network:");
inline const QStringList kNetworkColumns{QStringLiteral("Host"), QStringLiteral("Port"), QStringLiteral("RFC2217")};
// Where the address was kept before, a name a building could have as well.
inline const QString kEarlierNetworkPrefix = QStringLiteral("Network:");

QString settingsTableName(const QString &building);
QString specialCodesTableName(const QString &building);

// The first row of a tenant table, read across the tenant list as an instruction.
QStringList tenantHintRow();

// The security code a new building's settings start with: the environment
// variable TARVIX_DEFAULT_SECURITY_CODE when it holds six digits, else 502917.
QString defaultSecurityCode();

// The eleven settings rows and six special codes rows of a new building;
// a null QVariant is a column left unset.
QList<QVariantList> defaultSettingsRows();
QList<QVariantList> defaultSpecialCodesRows();

// Creates the building's three tables with their first rows. Run inside the
// caller's transaction: a refused name (engine rule, or a table already there)
// throws and leaves nothing behind once the caller rolls back.
void createBuildingTables(Database &database, const QString &building);

// Back to one tenant row, the hint row: for a deleted building added again.
void resetTenantTable(Database &database, const QString &building);

// Main with its hint row, in a database that has no table yet.
void createMainTable(Database &database);

// A new database file holding Main with its hint row.
void createBuildingDatabase(const QString &path);

// Adds each row, in order, to the logical table `table`.
void addRows(Database &database, const QString &table, const QList<QVariantList> &rows);

} // namespace db
