/*
 * Reads and writes the six codes as the first six rows of the record set, turning an empty code
 * into the no-code marker and back.
 */
#include "specialcodes/specialcodesstore.h"

namespace specialcodes {

namespace {
void requireRow(const db::Recordset &rows)
{
    if (rows.eof())
        throw db::DbError("the special codes table has fewer than six rows");
}
} // namespace

Codes loadCodes(db::Recordset &rows)
{
    Codes codes;
    // Starts from the first row, whatever row the caller left the record set on.
    rows.moveFirst();
    for (QString &code : codes) {
        requireRow(rows);
        const QString stored = rows.text(kCodeColumn);
        code = stored == kNoCode ? QString() : stored;
        rows.moveNext();
    }
    rows.moveFirst();
    return codes;
}

void storeCodes(db::Database &database, db::Recordset &rows, const Codes &codes)
{
    // The commit is reached only after all six rows are updated, so a throw from requireRow or an
    // update leaves the transaction uncommitted.
    db::Transaction transaction(database);
    rows.moveFirst();
    for (const QString &code : codes) {
        requireRow(rows);
        rows.edit();
        rows.setValue(kCodeColumn, code.isEmpty() ? kNoCode : code);
        rows.update();
        rows.moveNext();
    }
    transaction.commit();
}

} // namespace specialcodes
