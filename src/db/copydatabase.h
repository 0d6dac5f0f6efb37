#pragma once
// Moving a building database onto a server, or back into a file: every
// logical table in its order, with its columns, its index and its rows in
// order, in one transaction on the target.
#include "ui/progress.h"

#include <QString>

namespace db {

struct CopyResult {
    int tables = 0;
    qint64 rows = 0;
};

// `from` and `to` are files or server addresses. A file target must not exist
// yet; a server target must be empty or hold only the Main a first use made.
// Throws FileRefused (with the message to show) for a target that already
// holds buildings or a file target that exists, DbError for any other
// failure; either way nothing is copied. A file target is made under a hidden
// name (db/partfile.h) and takes its own only once complete. `progress` is
// told of the rows written; when it asks to stop, Cancelled is thrown, the same.
CopyResult copyDatabase(const QString &from, const QString &to, const ui::Progress &progress = {});

} // namespace db
