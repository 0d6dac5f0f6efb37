/*
 * Maps the DATASET word to one of the three data sets and turns one set's values into the lines
 * that show prints and the lines the history keeps. Settings and codes are first laid out as name
 * and value rows, then joined as "name: value". Tenants pass through as the list lines they
 * already are. Each switch leaves Tenants to the return after it, so every path returns a value.
 */
#include "cli/datasets.h"

#include "cli/status.h"
#include "history/historyentry.h"
#include "settings/settingswire.h"

namespace cli {

DataSet dataSetOf(const QString &word)
{
    if (word == QLatin1String("settings"))
        return DataSet::Settings;
    if (word == QLatin1String("codes"))
        return DataSet::Codes;
    if (word == QLatin1String("tenants"))
        return DataSet::Tenants;
    // fail throws a Failure, so control never runs off the end of this function without a return.
    fail(kUsage, QStringLiteral("\"%1\" is not settings, codes or tenants").arg(word));
}

QString historyName(DataSet set)
{
    switch (set) {
    case DataSet::Settings:
        return history::kSettings;
    case DataSet::Codes:
        return history::kCodes;
    case DataSet::Tenants:
        break;
    }
    // Tenants, and any value outside the enum, end up here.
    return history::kTenants;
}

QStringList sentValues(DataSet set, const DataSetValues &values)
{
    switch (set) {
    case DataSet::Settings:
        // Settings go out as two write messages, in this order.
        return {settings::writeMessage1(values.settings), settings::writeMessage2(values.settings)};
    case DataSet::Codes:
        return {specialcodes::writeMessage(values.codes)};
    case DataSet::Tenants:
        break;
    }
    return values.tenantLines;
}

QStringList settingNames()
{
    QStringList names;
    for (const QString &box : settings::boxNames())
        names << box.mid(3);
    // The three switch names must stay last and in this order, because settingRows picks them by
    // position from the end.
    return names << QStringLiteral("KeylessCodes") << QStringLiteral("RingThru") << QStringLiteral("EmergencyDialing");
}

QList<QStringList> settingRows(const settings::SettingsValues &v)
{
    QList<QStringList> rows;
    for (const QString &box : settings::boxNames())
        rows << QStringList{box.mid(3), settings::boxText(v, box)};
    const bool switches[] = {v.keylessEnabled, v.ringThruEnabled, v.emergencyEnabled};
    const QStringList names = settingNames();
    // names.size() - 3 + i takes the last three names in step with switches: i = 0 pairs
    // keylessEnabled with "KeylessCodes", i = 2 pairs emergencyEnabled with "EmergencyDialing".
    for (int i = 0; i < 3; ++i)
        rows << QStringList{names[names.size() - 3 + i], switches[i] ? kEnabled : kDisabled};
    return rows;
}

QList<QStringList> codeRows(const specialcodes::Codes &codes)
{
    QList<QStringList> rows;
    // One row per code index, its caption taken from the entries table at that same index.
    for (int e = 0; e < specialcodes::kCodeCount; ++e)
        rows << QStringList{specialcodes::entries()[e].caption, codes[e]};
    return rows;
}

QStringList shownLines(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row[0] + QStringLiteral(": ") + row[1];
    return lines;
}

QStringList listLines(const QList<tenants::TenantFields> &rows)
{
    QStringList lines;
    for (const tenants::TenantFields &row : rows)
        lines << tenants::TenantListLine(row);
    return lines;
}

QStringList shownLines(DataSet set, const DataSetValues &values)
{
    switch (set) {
    case DataSet::Settings:
        return shownLines(settingRows(values.settings));
    case DataSet::Codes:
        return shownLines(codeRows(values.codes));
    case DataSet::Tenants:
        break;
    }
    return values.tenantLines;
}

} // namespace cli
