#pragma once
// The fixed physical schema every building database file has: made once, in
// one transaction, when the file is created; no table is created, altered or
// dropped after that. The logical tables (Main, each building's three) are
// rows of it. docs/architecture.md ("Database") says why it has this shape.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace db {

// The layout this program writes. Files of the earlier layout (one SQL table
// per logical table) carry no version row and count as layout 1.
constexpr int kSchemaVersion = 2;

// Columns of values a logical table may have: positions 0 to 15.
constexpr int kMaxColumns = 16;

// The schema's own tables, listed first in every table walk as system tables.
const QStringList &schemaTables();

// The statements that make the schema and record its version, in order: for
// a file, or for the engine behind `connection` (a server's differ slightly).
QStringList schemaStatements();
QStringList schemaStatements(const QSqlDatabase &connection);

// Whether the schema's version table is there (after a rolled-back block).
bool hasSchemaTables(QSqlDatabase &connection);

// A server tells no connection of another's commit, so its schema also
// counts the transactions that change rows: one counter, moved by a trigger
// on the first such statement of each, so a write from any client (or psql)
// is counted, and the count is locked until that transaction ends. A
// connection keeps rows while the count moves only by its own writes. A file
// needs none: the engine's data_version does this.
// Not a logical table and not in the walk. A server database made before
// the counter is given it at the next connect (the only addition to a
// server's schema after it is made).
QStringList changeCounterStatements();
bool hasChangeCounter(QSqlDatabase &connection);
// The count now; -1 when the counter's row is gone (rows are then never kept).
qint64 changeCount(QSqlDatabase &connection);

// The key that makes names one case-blind namespace: A to Z folded to a to z
// and nothing else, as the engine folded table names in the earlier layout,
// so every file of that layout upgrades without a clash.
QString nameKey(const QString &name);

// A logical table's column names as the catalog keeps them (a JSON array).
QString encodeColumns(const QStringList &columns);
QStringList decodeColumns(const QString &text); // throws DbError when damaged

// Adds a logical table to the catalog after the last one; returns its id.
qint64 addTableEntry(QSqlDatabase &connection, const QString &name, const QStringList &columns,
                     const QString &indexName, const QString &indexColumn);

// The statement that adds `rows` rows of `count` values each: bind, row by
// row, table id, seq, values.
QString insertRowStatement(int count, int rows = 1);

enum class Layout {
    Empty,   // no tables at all: a new or zero-length file
    Current, // this program's schema, checked
    Earlier, // one SQL table per logical table, Main among them
};

// Which layout the open file has. Throws DbError for a file that is not a
// database, that is damaged, that is no building database, or whose schema
// is newer than this program (FileRefused, with the message to show).
Layout detectLayout(QSqlDatabase &connection);

} // namespace db
