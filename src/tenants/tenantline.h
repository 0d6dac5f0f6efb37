#pragma once
// One tenant row as the tenant screens and the tenant report show it: the
// fixed-column line of the list, and the location number read back from the
// start of such a line.
#include <QString>
#include <QStringList>

namespace db {
class Recordset;
}

namespace tenants {

// Positions of a tenant table's columns.
enum TenantColumn { TenantId, TenantName, TenantUnit, TenantPhone, TenantCode, TenantColumns };

// A tenant's five fields as text, in the order of the table's columns.
struct TenantFields {
    QString id, name, unit, phone, code;
    friend bool operator==(const TenantFields &, const TenantFields &) = default;
};

// The current row of a tenant record set. A NULL field, or a column the table
// does not have, reads as empty; columns past the fifth are not looked at.
// Throws db::DbError when there is no current row.
TenantFields readTenantRow(const db::Recordset &rows);

// Columns 1-4 the ID, 5-26 the name, 27-33 the unit, each padded with blanks;
// 34-41 the access code right-aligned; two blanks; then the phone as stored.
// The field rules keep every field inside its columns; a longer value from an
// odd table is shown whole rather than cut, so nothing stored is hidden.
QString TenantListLine(const TenantFields &row);

// The list lines of every row, in order of addition; the record set is left
// on its first row. Throws db::DbError.
QStringList tenantListLines(db::Recordset &rows);

// The location number at the start of a list line: its first three characters
// when the third is not a blank, else its first two when the second is not,
// else its first. A line shorter than that counts the missing characters as blanks.
QString locationOfLine(const QString &line);

} // namespace tenants
