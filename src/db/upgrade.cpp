#include "db/upgrade.h"
#include "db/schema.h"
#include "db/sql.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>

#include <filesystem>
#include <future>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace db {

QString quotedEarlierName(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace {

const QString kOrderColumn = QStringLiteral("__order");
const QString kCancelledText = QStringLiteral("The upgrade was cancelled. The database was left unchanged.");

ui::Progress &upgradeProgress()
{
    static ui::Progress progress;
    return progress;
}

struct OldTable {
    QString name;
    QStringList columns;
    bool hasOrderColumn = false;
    QString indexName;
    QString indexColumn;
};

// A connection of its own to one file, released on the way out.
class Connection {
public:
    explicit Connection(const QString &path)
        : m_name(QStringLiteral("tarvix-upgrade-%1").arg(++s_serial))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        if (!m_db.open())
            throw DbError(m_db.lastError().text().toStdString());
    }
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    static inline int s_serial = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// The identifiers `sql` quotes, in order; empty when a quote is not closed.
QStringList quotedNames(const QString &sql)
{
    QStringList names;
    for (qsizetype at = sql.indexOf(QLatin1Char('"')); at >= 0; at = sql.indexOf(QLatin1Char('"'), at + 1)) {
        QString name;
        for (++at;; ++at) {
            if (at >= sql.size())
                return {};
            if (sql[at] == QLatin1Char('"')) {
                if (at + 1 < sql.size() && sql[at + 1] == QLatin1Char('"')) {
                    name += QLatin1Char('"');
                    ++at;
                    continue;
                }
                break;
            }
            name += sql[at];
        }
        names << name;
    }
    return names;
}

// A table as the earlier release made it, read from its statement alone:
// each one read through the engine costs a look-up among 60,000 names. Only
// a statement that the release would have written word for word counts.
std::optional<OldTable> earlierTable(const QString &name, const QString &sql)
{
    const QStringList names = quotedNames(sql);
    if (names.size() < 3 || names[0] != name || names[1] != kOrderColumn)
        return std::nullopt;
    OldTable table{name, names.mid(2), true, {}, {}};
    QString made = QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY")
                       .arg(quotedEarlierName(name), quotedEarlierName(kOrderColumn));
    for (const QString &column : table.columns)
        made += QStringLiteral(", %1 TEXT").arg(quotedEarlierName(column));
    if (made + QLatin1Char(')') != sql)
        return std::nullopt;
    return table;
}

// The column of an index as the earlier release made it; empty for any other.
std::optional<QString> earlierIndexColumn(const QString &name, const QString &table, const QString &sql)
{
    const QStringList names = quotedNames(sql);
    if (names.size() != 3 || names[0] != name || names[1] != table ||
        sql != QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                    .arg(quotedEarlierName(name), quotedEarlierName(table), quotedEarlierName(names[2])))
        return std::nullopt;
    return names[2];
}

// One read of the schema's statements; the engine is asked only about a
// table or index the earlier release did not make itself.
std::vector<OldTable> readTables(QSqlDatabase &old)
{
    std::vector<OldTable> tables;
    QHash<QString, size_t> positions;
    struct Index {
        QString name;
        QString table;
        QString sql;
    };
    std::vector<Index> indexes;
    {
        QSqlQuery schema = run(old, QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master "
                                                   "WHERE type IN ('table', 'index') ORDER BY rowid"));
        while (schema.next()) {
            const QString name = schema.value(1).toString();
            if (schema.value(0).toString() == QLatin1String("index")) {
                if (!schema.value(3).isNull()) // an index the engine made for a constraint has no statement
                    indexes.push_back({name, schema.value(2).toString(), schema.value(3).toString()});
                continue;
            }
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue; // the engine's own bookkeeping
            positions.insert(name, tables.size());
            if (std::optional<OldTable> made = earlierTable(name, schema.value(3).toString())) {
                tables.push_back(std::move(*made));
                continue;
            }
            OldTable table{name, {}, false, {}, {}};
            QSqlQuery columns = run(old, QStringLiteral("SELECT name FROM pragma_table_info(?, 'main') ORDER BY cid"),
                                    {name});
            while (columns.next()) {
                const QString column = columns.value(0).toString();
                if (column == kOrderColumn)
                    table.hasOrderColumn = true;
                else
                    table.columns << column;
            }
            tables.push_back(std::move(table));
        }
    }
    for (const OldTable &table : tables)
        if (table.columns.isEmpty() || table.columns.size() > kMaxColumns)
            throw DbError("a table has no columns or more than the layout holds");
    // Each table's first index, by its first column; the earlier layout named
    // it "<table> (index <name>)".
    for (const Index &index : indexes) {
        const auto found = positions.constFind(index.table);
        if (found == positions.cend() || !tables[found.value()].indexName.isEmpty())
            continue;
        std::optional<QString> column = earlierIndexColumn(index.name, index.table, index.sql);
        if (!column) {
            QSqlQuery first = run(old, QStringLiteral("SELECT name FROM pragma_index_info(?, 'main') WHERE seqno = 0"),
                                  {index.name});
            if (!first.next())
                continue;
            column = first.value(0).toString();
        }
        OldTable &table = tables[found.value()];
        table.indexColumn = *column;
        const QString prefix = table.name + QStringLiteral(" (index ");
        table.indexName = index.name.startsWith(prefix) && index.name.endsWith(QLatin1Char(')'))
                              ? index.name.mid(prefix.size(), index.name.size() - prefix.size() - 1)
                              : index.name;
    }
    return tables;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError("the database file cannot be read");
    return file.readAll();
}

// Copies the file beside itself; a copy already there with other contents is
// kept and the next free name taken. Returns the copy made now, if any.
QString keepCopy(const QString &path)
{
    const QByteArray bytes = contents(path);
    QString copy = path + kBeforeUpgradeSuffix;
    for (int n = 2; QFileInfo::exists(copy); ++n) {
        if (QFileInfo(copy).isFile() && contents(copy) == bytes)
            return QString();
        copy = path + kBeforeUpgradeSuffix + QStringLiteral(".%1").arg(n);
    }
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw DbError("the copy before the upgrade could not be written");
    return copy;
}

QSqlQuery prepared(QSqlDatabase &connection, const QString &sql)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text().toStdString());
    return query;
}

void exec(QSqlQuery &query, const QVariantList &bindings)
{
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec())
        throw DbError(query.lastError().text().toStdString());
}

// The new file is attached to the old one's connection as `upgraded`, so the
// old schema, 60,000 objects at 10,000 buildings, is read once: each table's
// rows go across in one statement, inside the engine.
void convert(QSqlDatabase &connection, const std::vector<OldTable> &tables, const ui::Progress &progress)
{
    const qint64 steps = 2 * qint64(tables.size());
    // The catalog ten tables to a statement, prepared once: Qt's driver
    // binds a long list of values slower than in proportion.
    constexpr size_t kEntriesPerStatement = 10;
    const auto entryStatement = [](size_t count) {
        QStringList groups;
        for (size_t i = 0; i < count; ++i)
            groups << QStringLiteral("(?, ?, ?, ?, ?, ?)");
        return QStringLiteral("INSERT INTO upgraded.tarvix_tables (id, name, name_key, columns, index_name, "
                              "index_column) VALUES ") + groups.join(QStringLiteral(", "));
    };
    QSqlQuery entries = prepared(connection, entryStatement(kEntriesPerStatement));
    for (size_t first = 0; first < tables.size(); first += kEntriesPerStatement) {
        const size_t end = std::min(tables.size(), first + kEntriesPerStatement);
        QVariantList bindings;
        for (size_t i = first; i < end; ++i) {
            const OldTable &table = tables[i];
            const QVariant noIndex;
            bindings << qint64(i) + 1 << table.name << nameKey(table.name) << encodeColumns(table.columns)
                     << (table.indexName.isEmpty() ? noIndex : QVariant(table.indexName))
                     << (table.indexName.isEmpty() ? noIndex : QVariant(table.indexColumn));
        }
        if (end - first == kEntriesPerStatement)
            exec(entries, bindings);
        else
            run(connection, entryStatement(end - first), bindings);
    }
    QHash<qint64, qint64> copied;
    for (size_t i = 0; i < tables.size(); ++i) {
        const OldTable &table = tables[i];
        const qint64 id = qint64(i) + 1;
        QStringList targets;
        QStringList values;
        for (int column = 0; column < table.columns.size(); ++column) {
            targets << QStringLiteral("v%1").arg(column);
            // NULL stays NULL; anything else is kept as its text.
            values << QStringLiteral("CAST(%1 AS TEXT)").arg(quotedEarlierName(table.columns[column]));
        }
        // A row's place in the old order is its place in the new: the order
        // column's value, or rowid, the nearest thing, in a table made by
        // another program. Numbering them afresh cost a second of sorting.
        const QString order = table.hasOrderColumn ? quotedEarlierName(kOrderColumn) : QStringLiteral("rowid");
        QSqlQuery rows = prepared(connection, QStringLiteral("INSERT INTO upgraded.tarvix_rows (table_id, seq, %1) "
                                                             "SELECT ?, %2, %3 FROM main.%4")
                                                  .arg(targets.join(QStringLiteral(", ")), order,
                                                       values.join(QStringLiteral(", ")), quotedEarlierName(table.name)));
        exec(rows, {id});
        copied.insert(id, rows.numRowsAffected());
        if (!ui::tell(progress, qint64(i) + 1, steps, QStringLiteral("Copying %1").arg(table.name)))
            throw Cancelled(kCancelledText);
    }

    // The check: every table, in its order, and every table's row count.
    QSqlQuery names = run(connection, QStringLiteral("SELECT id, name FROM upgraded.tarvix_tables ORDER BY id"));
    size_t position = 0;
    while (names.next()) {
        if (position >= tables.size() || names.value(1).toString() != tables[position].name ||
            names.value(0).toLongLong() != qint64(position) + 1)
            throw DbError("the upgraded table list differs");
        ++position;
    }
    if (position != tables.size())
        throw DbError("the upgraded table list differs");
    QHash<qint64, qint64> counted;
    QSqlQuery counts = run(connection, QStringLiteral("SELECT table_id, COUNT(*) FROM upgraded.tarvix_rows "
                                                      "GROUP BY table_id"));
    while (counts.next())
        counted.insert(counts.value(0).toLongLong(), counts.value(1).toLongLong());
    // The old counts twenty tables to a statement: a longer one takes more
    // than in proportion to prepare.
    constexpr size_t kCountsPerStatement = 20;
    for (size_t first = 0; first < tables.size(); first += kCountsPerStatement) {
        const size_t end = std::min(tables.size(), first + kCountsPerStatement);
        QStringList counts;
        for (size_t i = first; i < end; ++i)
            counts << QStringLiteral("(SELECT COUNT(*) FROM main.%1)").arg(quotedEarlierName(tables[i].name));
        QSqlQuery before = run(connection, QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")));
        if (!before.next())
            throw DbError("the old row counts could not be read");
        for (size_t i = first; i < end; ++i) {
            const qint64 id = qint64(i) + 1;
            if (before.value(int(i - first)).toLongLong() != counted.value(id) || copied.value(id) != counted.value(id))
                throw DbError("the upgraded row counts differ");
            if (!ui::tell(progress, qint64(tables.size() + i) + 1, steps,
                           QStringLiteral("Checking %1").arg(tables[i].name)))
                throw Cancelled(kCancelledText);
        }
    }
}

// The new file with the schema and nothing else, made on a connection of its own.
void makeSchema(const QString &part)
{
    Connection target(part);
    run(target.db(), QStringLiteral("PRAGMA journal_mode = OFF"));
    run(target.db(), QStringLiteral("BEGIN"));
    for (const QString &statement : schemaStatements())
        run(target.db(), statement);
    run(target.db(), QStringLiteral("COMMIT"));
}

void removeFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// The work file is written without a journal or a wait for the disk; it
// counts only once renamed, so it reaches the disk whole before that.
void flushToDisk(const QString &path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool flushed = file >= 0 && ::fsync(file) == 0;
    if (file >= 0)
        ::close(file);
    if (!flushed)
        throw DbError("the upgraded file could not be written to the disk");
}

} // namespace

void setUpgradeProgress(ui::Progress progress) { upgradeProgress() = std::move(progress); }

void upgradeEarlierLayout(const QString &path)
{
    std::optional<Connection> old;
    try {
        old.emplace(path);
    } catch (const DbError &error) {
        throw FileRefused(QStringLiteral("The database could not be brought to this version's layout (%1). "
                                         "It was left unchanged.")
                              .arg(QString::fromStdString(error.what())));
    }
    upgradeEarlierLayout(old->db(), path);
}

void upgradeEarlierLayout(QSqlDatabase &connection, const QString &path)
{
    const QString part = path + QStringLiteral(".upgrading");
    QString copy;
    std::future<QString> copying;
    try {
        removeFile(part); // left by an upgrade that was cut off
        // The copy is written while the new layout is: it has to be on the
        // disk only before the rename.
        copying = std::async(std::launch::async, [path] { return keepCopy(path); });
        const std::vector<OldTable> tables = readTables(connection);
        makeSchema(part);
        // Nothing but the new file, discarded on failure, is written; the
        // old one is only read.
        run(connection, QStringLiteral("ATTACH DATABASE ? AS upgraded"), {part});
        run(connection, QStringLiteral("PRAGMA upgraded.journal_mode = OFF"));
        run(connection, QStringLiteral("PRAGMA upgraded.synchronous = OFF"));
        run(connection, QStringLiteral("PRAGMA upgraded.cache_size = -65536"));
        run(connection, QStringLiteral("BEGIN"));
        convert(connection, tables, upgradeProgress());
        run(connection, QStringLiteral("COMMIT"));
        connection.close();
        flushToDisk(part);
        copy = copying.get();
        // A journal beside the old file would be played into the new one.
        if (QFileInfo::exists(path + QStringLiteral("-journal")) || QFileInfo::exists(path + QStringLiteral("-wal")))
            throw DbError("the old file is still being written");
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(part.toStdWString()), std::filesystem::path(path.toStdWString()),
                                error);
        if (error)
            throw DbError(error.message());
    } catch (const DbError &error) {
        connection.close(); // the work undone with it, and the new file no longer held
        removeFile(part);
        if (copying.valid()) {
            try {
                copy = copying.get();
            } catch (const DbError &) {
                // no copy was made
            }
        }
        if (!copy.isEmpty())
            QFile::remove(copy); // the file itself is as it was
        if (dynamic_cast<const Cancelled *>(&error))
            throw;

        throw FileRefused(QStringLiteral("The database could not be brought to this version's layout (%1). "
                                         "It was left unchanged.")
                              .arg(QString::fromStdString(error.what())));
    }
}

} // namespace db
