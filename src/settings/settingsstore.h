#pragma once
// The building's settings table: its eleven rows, taken in stored order, into
// SettingsValues and back. Rows 1-4 hold an entry point's relay time and
// its four facility codes, rows 5-8 the relay code, PBX number, maximum call
// time and security code, rows 9-11 the three switches ("1" enabled).
#include "db/database.h"
#include "db/recordset.h"
#include "settings/settingsrules.h"

#include <QVariantList>

namespace settings {

inline constexpr int kSettingsRows = 11;

// The settings in the table's first eleven rows. A switch row reads enabled
// when its text is the number 1, disabled when it is another number or
// unset. Throws db::DbError for a table the screen cannot show: fewer than
// eleven rows, an unset value among the 24 boxes' fields, or a switch row
// whose text is not a number.
SettingsValues loadSettings(db::Recordset &rows);

// The values written to fields 1.. of each of the eleven rows, in order:
// rows 1-4 five fields, the others one. The relay code and PBX number as
// typed (not their wire form), the switches as "1" or "0".
QList<QStringList> rowsToStore(const SettingsValues &values);

// Writes rowsToStore into the table's first eleven rows as one transaction:
// on failure (it throws db::DbError) no row has changed.
void storeSettings(db::Database &database, db::Recordset &rows, const SettingsValues &values);

} // namespace settings
