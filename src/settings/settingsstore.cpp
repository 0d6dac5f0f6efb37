/*
 * Moves a building's settings between the eleven rows of its table and SettingsValues. Both
 * loading and storing walk the recordset cursor from the first row, one row per step. Entry point
 * rows use fields 1 to 5: the relay time, then its four codes. Every other row uses field 1 only.
 * rowsToStore lays values out in the same order loadSettings reads them, and storeSettings writes
 * that layout back inside a single transaction.
 */
#include "settings/settingsstore.h"
#include "app/numericreading.h"

namespace settings {

namespace {

QString requiredText(const db::Recordset &rows, int column)
{
    const QVariant value = rows.value(column);
    // Only an unset field is refused here; empty text is returned as it is.
    if (value.isNull())
        throw db::DbError("a settings value is missing");
    return value.toString();
}

bool switchEnabled(const db::Recordset &rows)
{
    // Unset reads as disabled and text that is not a number throws. A number counts as enabled
    // only when it equals 1, so "0" and "2" read disabled.
    const QVariant value = rows.value(1);
    if (value.isNull())
        return false;
    const std::optional<double> number = app::asNumber(value.toString());
    if (!number)
        throw db::DbError("a settings switch that is not a number");
    return *number == 1;
}

} // namespace

SettingsValues loadSettings(db::Recordset &rows)
{
    SettingsValues v;
    rows.moveFirst();
    // moveFirst already stands on row 0, so the cursor advances only for later rows. Running past
    // the end throws before any field of a missing row is read.
    auto nextRow = [&rows](int row) {
        if (row > 0)
            rows.moveNext();
        if (rows.eof())
            throw db::DbError("fewer than eleven settings rows");
    };
    // Each entry point row holds its relay time in field 1 and its four codes in fields 2 to 5.
    for (int entryPoint = 0; entryPoint < kEntryPoints; ++entryPoint) {
        nextRow(entryPoint);
        v.relayTimes[entryPoint] = requiredText(rows, 1);
        for (int code = 0; code < kCodesPerEntryPoint; ++code)
            v.facilityCodes[entryPoint * kCodesPerEntryPoint + code] = requiredText(rows, 2 + code);
    }
    QString *singles[] = {&v.relayCode, &v.pbxNumber, &v.maxCallTime, &v.securityCode};
    // The single values and then the switches continue from row index 4, up to index 10.
    int row = kEntryPoints;
    for (QString *single : singles) {
        nextRow(row++);
        *single = requiredText(rows, 1);
    }
    for (bool *enabled : {&v.keylessEnabled, &v.ringThruEnabled, &v.emergencyEnabled}) {
        nextRow(row++);
        *enabled = switchEnabled(rows);
    }
    return v;
}

QList<QStringList> rowsToStore(const SettingsValues &values)
{
    QList<QStringList> rows;
    for (int entryPoint = 0; entryPoint < kEntryPoints; ++entryPoint) {
        QStringList row{values.relayTimes[entryPoint]};
        for (int code = 0; code < kCodesPerEntryPoint; ++code)
            row << values.facilityCodes[entryPoint * kCodesPerEntryPoint + code];
        rows << row;
    }
    rows << QStringList{values.relayCode} << QStringList{values.pbxNumber} << QStringList{values.maxCallTime}
         << QStringList{values.securityCode};
    for (bool enabled : {values.keylessEnabled, values.ringThruEnabled, values.emergencyEnabled})
        rows << QStringList{enabled ? QStringLiteral("1") : QStringLiteral("0")};
    return rows;
}

void storeSettings(db::Database &database, db::Recordset &rows, const SettingsValues &values)
{
    // commit runs only after all eleven rows are updated, so a throw anywhere in the loop skips
    // it.
    db::Transaction transaction(database);
    const QList<QStringList> stored = rowsToStore(values);
    rows.moveFirst();
    for (int row = 0; row < stored.size(); ++row) {
        if (row > 0)
            rows.moveNext();
        if (rows.eof())
            throw db::DbError("fewer than eleven settings rows");
        rows.edit();
        for (int field = 0; field < stored[row].size(); ++field)
            rows.setValue(field + 1, stored[row][field]);
        rows.update();
    }
    transaction.commit();
}

} // namespace settings
