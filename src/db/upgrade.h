#pragma once
// Files of the earlier layout, one SQL table per logical table, brought to
// the fixed schema. The file is first copied beside itself as
// "<name>.before-upgrade"; the new layout is written to a second file in one
// transaction and checked against the old (every table, every row count)
// before it replaces the old file in one rename. A kill at any moment leaves
// the old file or the new one, each whole; the next open finishes the work.
#include "ui/progress.h"

#include <QSqlDatabase>
#include <QString>

namespace db {

// The suffix of the copy kept beside an upgraded file.
inline const QString kBeforeUpgradeSuffix = QStringLiteral(".before-upgrade");

// A table or column name of the earlier layout as SQL quotes it. Those names
// are the old file's own, read from its schema, never a person's typing.
QString quotedEarlierName(const QString &name);

// Upgrades the file at `path`, which no connection may hold. Throws
// FileRefused, the file left as it was, when it cannot be done, and
// Cancelled when the progress asked it to stop.
void upgradeEarlierLayout(const QString &path);
// The same through `connection`, open on that file and nothing else, which
// has read its schema already (the open that found the layout): a schema of
// 60,000 objects is read once. The connection is closed in every case.
void upgradeEarlierLayout(QSqlDatabase &connection, const QString &path);

// Told of the steps of every upgrade from now on (it runs inside
// Database::open, wherever a file is first opened); empty: no one.
void setUpgradeProgress(ui::Progress progress);

} // namespace db
