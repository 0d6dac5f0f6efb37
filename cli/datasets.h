#pragma once
// The three data sets as the tool names, shows and exchanges them as CSV.
#include "settings/settingsrules.h"
#include "specialcodes/specialcodes.h"
#include "tenants/tenantline.h"

#include <QStringList>

namespace cli {

enum class DataSet { Settings, Codes, Tenants };

// The DATASET argument's words, as help and completion show them.
inline const QString kDataSetWords = QStringLiteral("settings|codes|tenants");

DataSet dataSetOf(const QString &word); // fails with a usage error on any other word

// One data set's values, from the database or from a controller: only the
// member of its kind is filled (tenants as the list's own lines).
struct DataSetValues {
    settings::SettingsValues settings;
    specialcodes::Codes codes;
    QStringList tenantLines;
};

// The data set's name in the programming history.
QString historyName(DataSet set);
// The values as they go out on the line (the write messages; the list lines
// of tenants), as the history keeps them.
QStringList sentValues(DataSet set, const DataSetValues &values);

// The lines show and read print for it.
QStringList shownLines(DataSet set, const DataSetValues &values);

inline const QStringList kTenantHeader{"ID", "Name", "Unit", "Phone", "Code"};
inline const QString kEnabled = QStringLiteral("Enabled");
inline const QString kDisabled = QStringLiteral("Disabled");

// A setting's name in show and CSV: its box name without "txt", and the three switches.
QStringList settingNames();
// Name and value rows, as show prints them and export writes them.
QList<QStringList> settingRows(const settings::SettingsValues &v);
QList<QStringList> codeRows(const specialcodes::Codes &codes);
QStringList shownLines(const QList<QStringList> &rows);
// The tenant list's own lines, as the list screen shows them.
QStringList listLines(const QList<tenants::TenantFields> &rows);

} // namespace cli
