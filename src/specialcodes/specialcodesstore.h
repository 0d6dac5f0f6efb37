#pragma once
// The special codes in the building database: six rows of the building's
// "SpecialCodes:" table in order of addition, the code in the second column,
// "-" for no code. Every failure throws db::DbError.
#include "specialcodes/specialcodes.h"

#include "db/database.h"
#include "db/recordset.h"

namespace specialcodes {

inline const QString kNoCode = QStringLiteral("-");
inline constexpr int kCodeColumn = 1;

// The six codes from the first six rows ("-" reads as no code); the record set
// is left on its first row. A table with fewer than six rows throws.
Codes loadCodes(db::Recordset &rows);

// The six codes into the first six rows, no code as "-", all or nothing: when
// any row cannot be written the table keeps what it held.
void storeCodes(db::Database &database, db::Recordset &rows, const Codes &codes);

} // namespace specialcodes
