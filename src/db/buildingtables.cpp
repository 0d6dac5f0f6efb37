/*
 * Lays down a database's tables and their first rows: Main with its single hint row, and for each
 * building a tenant table named after the building plus Settings: and SpecialCodes: tables, each
 * keyed on an ID column. resetTenantTable brings a reused building's tenant table back to its hint
 * row alone.
 */
#include "db/buildingtables.h"
#include "db/recordset.h"

#include <QRegularExpression>

namespace db {

namespace {

const QString kIdColumn = QStringLiteral("ID");


// appendRows takes QVariant rows, so each text becomes one value.
QVariantList texts(const QStringList &values)
{
    QVariantList row;
    for (const QString &value : values)
        row << value;
    return row;
}

} // namespace

// For example, building "Oak" gives "Settings:Oak"; the tenant table itself is named just "Oak".
QString settingsTableName(const QString &building) { return QStringLiteral("Settings:") + building; }

QString specialCodesTableName(const QString &building)
{
    return QStringLiteral("SpecialCodes:") + building;
}

QStringList tenantHintRow()
{
    // Five values, one for each tenant column from ID to Access Code, with ID "1".
    return {QStringLiteral("1"), QStringLiteral("click on Clear"), QStringLiteral("button"),
            QStringLiteral("to start entering names"), QStringLiteral("below")};
}

QString defaultSecurityCode()
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString configured = qEnvironmentVariable("TARVIX_DEFAULT_SECURITY_CODE");
    // The environment value is used only when it is exactly six digits; unset, "12345" or "12345a"
    // fall back to the built-in six-digit value.
    return sixDigits.match(configured).hasMatch() ? configured : QStringLiteral("502917");
}

QList<QVariantList> defaultSettingsRows()
{
    QList<QVariantList> rows;
    const QString zeros = QStringLiteral("000");
    for (int entryPoint = 1; entryPoint <= 4; ++entryPoint)
        rows << QVariantList{QString::number(entryPoint), QStringLiteral("05"), zeros, zeros, zeros, zeros};
    const QStringList singles{QStringLiteral("72"), QStringLiteral("(none)"), QStringLiteral("40"),
                              defaultSecurityCode(), QStringLiteral("1"), QStringLiteral("0"),
                              QStringLiteral("1")};
    for (int i = 0; i < singles.size(); ++i)
        rows << QVariantList{QString::number(i + 5), singles[i], QVariant(), QVariant(), QVariant(), QVariant()};
    return rows;
}

QList<QVariantList> defaultSpecialCodesRows()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 6; ++i)
        rows << QVariantList{QString::number(i), QStringLiteral("-")};
    return rows;
}

void createBuildingTables(Database &database, const QString &building)
{
    database.createTable({building,
                          {kIdColumn, QStringLiteral("Name"), QStringLiteral("Unit Number"),
                           QStringLiteral("Phone"), QStringLiteral("Access Code")},
                          kIdColumn, kIdColumn});
    // The tenant table is named exactly as the building, so a name must be a usable table name.
    addRows(database, building, {texts(tenantHintRow())});

    const QString settings = settingsTableName(building);
    database.createTable({settings,
                          {kIdColumn, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4"), QStringLiteral("5")},
                          kIdColumn, kIdColumn});
    addRows(database, settings, defaultSettingsRows());

    const QString codes = specialCodesTableName(building);
    database.createTable({codes, {kIdColumn, QStringLiteral("1")}, kIdColumn, kIdColumn});
    addRows(database, codes, defaultSpecialCodesRows());
}

void resetTenantTable(Database &database, const QString &building)
{
    auto tenants = database.openRecordset(building);
    tenants->moveFirst();
    // The first row, the hint row, is skipped; every later row is deleted.
    tenants->moveNext();
    while (!tenants->eof()) {
        tenants->deleteCurrent();
        tenants->moveNext();
    }
    tenants->moveFirst();
    // The kept first row is rewritten with the hint values, columns 0 to 4.
    tenants->edit();
    const QStringList hint = tenantHintRow();
    for (int column = 0; column < hint.size(); ++column)
        tenants->setValue(column, hint[column]);
    tenants->update();
}

void addRows(Database &database, const QString &table, const QList<QVariantList> &rows)
{
    database.openRecordset(table)->appendRows(rows);
}

void createMainTable(Database &database)
{
    // Main and its hint row are committed together.
    Transaction transaction(database);
    database.createTable({kMainTable,
                           {kIdColumn, QStringLiteral("Name"), QStringLiteral("Address"),
                            QStringLiteral("Phone"), QStringLiteral("Units"), QStringLiteral("Manager"),
                            QStringLiteral("MgrPhone")},
                           kIdColumn, kIdColumn});
    addRows(database, kMainTable,
            {texts({QStringLiteral("1"), QStringLiteral("Add Location"),
                    QStringLiteral("Click Add Location to enter your first building"), QString(),
                    QString(), QString(), QString()})});
    transaction.commit();
}

// Creates a new database at the path and lays down Main in it.
void createBuildingDatabase(const QString &path) { createMainTable(*Database::create(path)); }

} // namespace db
