/*
 * Turns a tenant record set's rows into fixed-column list lines and reads the location back from
 * such a line.
 */
#include "tenants/tenantline.h"
#include "db/recordset.h"

namespace tenants {

namespace {
constexpr int kIdWidth = 4;
constexpr int kNameWidth = 22;
constexpr int kUnitWidth = 7;
constexpr int kCodeWidth = 8;
} // namespace

TenantFields readTenantRow(const db::Recordset &rows)
{
    auto field = [&rows](int column) { return column < rows.columnCount() ? rows.text(column) : QString(); };
    return {field(TenantId), field(TenantName), field(TenantUnit), field(TenantPhone), field(TenantCode)};
}

QString TenantListLine(const TenantFields &row)
{
    // leftJustified does not truncate: a 25-character name pushes every later column three places
    // right.
    return row.id.leftJustified(kIdWidth) + row.name.leftJustified(kNameWidth) +
           row.unit.leftJustified(kUnitWidth) + row.code.rightJustified(kCodeWidth) +
           QStringLiteral("  ") + row.phone;
}

QStringList tenantListLines(db::Recordset &rows)
{
    QStringList lines;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        lines << TenantListLine(readTenantRow(rows));
    rows.moveFirst();
    return lines;
}

QString locationOfLine(const QString &line)
{
    auto filledAt = [&line](qsizetype i) { return i < line.size() && line[i] != QLatin1Char(' '); };
    // Example: "12  Smith" has a blank third character and a filled second, giving "12".
    if (filledAt(2))
        return line.left(3);
    if (filledAt(1))
        return line.left(2);
    return line.left(1);
}

} // namespace tenants
