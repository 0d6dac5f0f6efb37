#include "db/upgrade.h"
#include "db/enginefile.h"
#include "db/pagereader.h"
#include "db/schema.h"
#include "db/sql.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>

#include <algorithm>
#include <filesystem>
#include <functional>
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
constexpr size_t kMostStepsEachWay = 1000;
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
    bool asReleased = false; // made word for word by the release before
    QString indexName;
    QString indexColumn;
    quint32 rootPage = 0;
    quint32 countingIndexRoot = 0; // of an index the release made, one entry a row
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
    OldTable table{name, names.mid(2), true, true, {}, {}, 0, 0};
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

// The schema as the engine reads it, for a file whose pages are not read here.
std::vector<SchemaEntry> engineSchema(QSqlDatabase &old)
{
    std::vector<SchemaEntry> entries;
    QSqlQuery schema = run(old, QStringLiteral("SELECT type, name, tbl_name, rootpage, sql FROM main.sqlite_master "
                                               "ORDER BY rowid"));
    while (schema.next())
        entries.push_back({schema.value(0).toString(), schema.value(1).toString(), schema.value(2).toString(),
                           quint32(schema.value(3).toLongLong()), schema.value(4).toString()});
    return entries;
}

// The tables in the schema's order; the engine is asked only about a table
// or index the earlier release did not make itself.
std::vector<OldTable> readTables(QSqlDatabase &old, const std::vector<SchemaEntry> &schema)
{
    std::vector<OldTable> tables;
    QHash<QString, size_t> positions;
    std::vector<const SchemaEntry *> indexes;
    for (const SchemaEntry &entry : schema) {
        if (entry.type == QLatin1String("index")) {
            if (!entry.sql.isEmpty()) // an index the engine made for a constraint has no statement
                indexes.push_back(&entry);
            continue;
        }
        if (entry.type != QLatin1String("table") || entry.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue; // a view, a trigger, the engine's own bookkeeping
        positions.insert(entry.name, tables.size());
        if (std::optional<OldTable> made = earlierTable(entry.name, entry.sql)) {
            made->asReleased = true;
            made->rootPage = entry.rootPage;
            tables.push_back(std::move(*made));
            continue;
        }
        OldTable table{entry.name, {}, false, false, {}, {}, entry.rootPage, 0};
        QSqlQuery columns = run(old, QStringLiteral("SELECT name FROM pragma_table_info(?, 'main') ORDER BY cid"),
                                {entry.name});
        while (columns.next()) {
            const QString column = columns.value(0).toString();
            if (column == kOrderColumn)
                table.hasOrderColumn = true;
            else
                table.columns << column;
        }
        tables.push_back(std::move(table));
    }
    for (const OldTable &table : tables)
        if (table.columns.isEmpty() || table.columns.size() > kMaxColumns)
            throw DbError("a table has no columns or more than the layout holds");
    // Each table's first index, by its first column; the earlier layout named
    // it "<table> (index <name>)".
    for (const SchemaEntry *index : indexes) {
        const auto found = positions.constFind(index->table);
        if (found == positions.cend() || !tables[found.value()].indexName.isEmpty())
            continue;
        OldTable &table = tables[found.value()];
        std::optional<QString> column = earlierIndexColumn(index->name, index->table, index->sql);
        if (column) {
            table.countingIndexRoot = index->rootPage;
        } else {
            QSqlQuery first = run(old, QStringLiteral("SELECT name FROM pragma_index_info(?, 'main') WHERE seqno = 0"),
                                  {index->name});
            if (!first.next())
                continue;
            column = first.value(0).toString();
        }
        table.indexColumn = *column;
        const QString prefix = table.name + QStringLiteral(" (index ");
        table.indexName = index->name.startsWith(prefix) && index->name.endsWith(QLatin1Char(')'))
                              ? index->name.mid(prefix.size(), index->name.size() - prefix.size() - 1)
                              : index->name;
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

// Keeps `bytes`, the file as read, beside it; a copy already there with
// other contents is kept and the next free name taken. Returns the copy
// made now, if any.
QString keepCopy(const QString &path, const QByteArray &bytes)
{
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

// Where the old rows are read: a row's place and its values as text, a NULL
// as a null view, each valid until the next row.
using RowVisit = std::function<void(qint64 seq, const std::vector<QByteArrayView> &values)>;
class OldRows {
public:
    virtual ~OldRows() = default;
    virtual void each(const OldTable &table, const RowVisit &visit) = 0;
    // The table's rows counted apart from reading them.
    virtual qint64 count(const OldTable &table) = 0;
};

// The rows straight from the file's pages, for tables made as the release
// made them; a value of a kind such a table cannot hold counts as damage.
class PageRows : public OldRows {
public:
    PageRows(const QByteArray &image, const FileHeader &header)
        : m_reader(header, [&image, size = header.pageSize](quint32 number) -> const uchar * {
              const qint64 start = qint64(number - 1) * size;
              return start + size <= image.size() ? reinterpret_cast<const uchar *>(image.constData() + start)
                                                  : nullptr;
          })
    {
    }
    std::vector<SchemaEntry> schema() { return m_reader.schema(); }
    void each(const OldTable &table, const RowVisit &visit) override
    {
        std::vector<QByteArrayView> texts(size_t(table.columns.size()));
        m_rowsOf[table.rootPage] = 0;
        qint64 &rows = m_rowsOf[table.rootPage];
        m_reader.eachRow(table.rootPage, [&](qint64 rowid, const std::vector<StoredValue> &values) {
            // The first value stands for the order column, the rowid itself;
            // values a row lacks at its end are NULL.
            for (size_t column = 0; column < texts.size(); ++column) {
                const size_t at = column + 1;
                if (at >= values.size() || values[at].kind == StoredValue::Kind::Null)
                    texts[column] = QByteArrayView();
                else if (values[at].kind == StoredValue::Kind::Text || values[at].kind == StoredValue::Kind::Blob)
                    texts[column] = values[at].bytes.isNull() ? QByteArrayView("", 0) : values[at].bytes;
                else
                    throw PageDamage("a number where the layout keeps text");
            }
            ++rows;
            visit(rowid, texts);
        });
    }
    qint64 count(const OldTable &table) override
    {
        return table.countingIndexRoot ? m_reader.indexEntries(table.countingIndexRoot) : m_rowsOf.value(table.rootPage);
    }

private:
    PageReader m_reader;
    QHash<quint32, qint64> m_rowsOf;
};

// The rows as the engine reads them, for any table and any file.
class EngineRows : public OldRows {
public:
    explicit EngineRows(QSqlDatabase &old) : m_engine(engineOf(old)) {}
    void each(const OldTable &table, const RowVisit &visit) override
    {
        QStringList values;
        for (const QString &column : table.columns)
            values << QStringLiteral("CAST(%1 AS TEXT)").arg(quotedEarlierName(column)); // NULL stays NULL
        // A row's place in the old order is its place in the new: the order
        // column's value, or rowid, the nearest thing, in a table made by
        // another program.
        const QString order = table.hasOrderColumn ? quotedEarlierName(kOrderColumn) : QStringLiteral("rowid");
        EngineStatement rows(m_engine, QStringLiteral("SELECT %1, %2 FROM main.%3")
                                           .arg(order, values.join(QStringLiteral(", ")), quotedEarlierName(table.name)));
        std::vector<QByteArrayView> texts(size_t(table.columns.size()));
        while (rows.step()) {
            if (!rows.isInteger(0))
                throw DbError("a table's order holds other than whole numbers");
            for (size_t column = 0; column < texts.size(); ++column)
                texts[column] = rows.isNull(int(column) + 1) ? QByteArrayView() : rows.text(int(column) + 1);
            visit(rows.integer(0), texts);
        }
    }
    qint64 count(const OldTable &table) override
    {
        EngineStatement count(m_engine, QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(quotedEarlierName(table.name)));
        if (!count.step())
            throw DbError("the old row counts could not be read");
        return count.integer(0);
    }

private:
    sqlite3 *m_engine;
};

// Rows into the new file, a statement prepared once for each width.
class NewRows {
public:
    explicit NewRows(sqlite3 *engine) : m_engine(engine), m_statements(kMaxColumns + 1) {}
    void add(qint64 tableId, qint64 seq, const std::vector<QByteArrayView> &values)
    {
        std::unique_ptr<EngineStatement> &statement = m_statements[values.size()];
        if (!statement) {
            QStringList targets;
            QStringList places;
            for (size_t column = 0; column < values.size(); ++column) {
                targets << QStringLiteral(", v%1").arg(column);
                places << QStringLiteral(", ?");
            }
            statement = std::make_unique<EngineStatement>(
                m_engine, QStringLiteral("INSERT INTO tarvix_rows (table_id, seq%1) VALUES (?, ?%2)")
                              .arg(targets.join(QString()), places.join(QString())));
        }
        statement->bind(1, tableId);
        statement->bind(2, seq);
        for (size_t column = 0; column < values.size(); ++column) {
            if (values[column].isNull())
                statement->bindNull(int(column) + 3);
            else
                statement->bindText(int(column) + 3, values[column]);
        }
        statement->run();
    }

private:
    sqlite3 *m_engine;
    std::vector<std::unique_ptr<EngineStatement>> m_statements;
};

// The new layout written whole in one transaction, then checked against the
// old: every table, in its order, and every table's row count, as copied,
// as stored and as counted apart in the old file.
void convert(QSqlDatabase &target, const std::vector<OldTable> &tables, OldRows &old, const ui::Progress &progress)
{
    // A step is a run of tables: 60,000 steps told in a second would cost
    // more than the wait they show, and no one reads them.
    const size_t perStep = std::max<size_t>(1, (tables.size() + kMostStepsEachWay - 1) / kMostStepsEachWay);
    const qint64 stepsEachWay = qint64((tables.size() + perStep - 1) / perStep);
    const auto tell = [&](size_t table, qint64 before, const QString &doing) {
        if ((table + 1) % perStep != 0 && table + 1 != tables.size())
            return;
        if (!ui::tell(progress, before + qint64(table / perStep) + 1, 2 * stepsEachWay, doing.arg(tables[table].name)))
            throw Cancelled(kCancelledText);
    };
    sqlite3 *engine = engineOf(target);
    run(target, QStringLiteral("BEGIN"));
    for (const QString &statement : schemaStatements())
        run(target, statement);
    {
        EngineStatement entry(engine, QStringLiteral("INSERT INTO tarvix_tables (id, name, name_key, columns, "
                                                     "index_name, index_column) VALUES (?, ?, ?, ?, ?, ?)"));
        for (size_t i = 0; i < tables.size(); ++i) {
            const OldTable &table = tables[i];
            entry.bind(1, qint64(i) + 1);
            const QByteArray texts[] = {table.name.toUtf8(), nameKey(table.name).toUtf8(),
                                        encodeColumns(table.columns).toUtf8(), table.indexName.toUtf8(),
                                        table.indexColumn.toUtf8()};
            for (int text = 0; text < 3; ++text)
                entry.bindText(text + 2, texts[text]);
            for (int text = 3; text < 5; ++text) {
                if (table.indexName.isEmpty())
                    entry.bindNull(text + 2);
                else
                    entry.bindText(text + 2, texts[text]);
            }
            entry.run();
        }
    }
    std::vector<qint64> copied(tables.size(), 0);
    {
        NewRows rows(engine);
        for (size_t i = 0; i < tables.size(); ++i) {
            const qint64 id = qint64(i) + 1;
            old.each(tables[i], [&](qint64 seq, const std::vector<QByteArrayView> &values) {
                rows.add(id, seq, values);
                ++copied[i];
            });
            tell(i, 0, QStringLiteral("Copying %1"));
        }
    }

    size_t position = 0;
    {
        EngineStatement names(engine, QStringLiteral("SELECT id, name FROM tarvix_tables ORDER BY id"));
        while (names.step()) {
            if (position >= tables.size() || QString::fromUtf8(names.text(1)) != tables[position].name ||
                names.integer(0) != qint64(position) + 1)
                throw DbError("the upgraded table list differs");
            ++position;
        }
    }
    if (position != tables.size())
        throw DbError("the upgraded table list differs");
    std::vector<qint64> stored(tables.size(), 0);
    {
        EngineStatement counts(engine, QStringLiteral("SELECT table_id, COUNT(*) FROM tarvix_rows GROUP BY table_id"));
        while (counts.step()) {
            const qint64 id = counts.integer(0);
            if (id < 1 || id > qint64(tables.size()))
                throw DbError("the upgraded rows name a table that is not there");
            stored[size_t(id - 1)] = counts.integer(1);
        }
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        if (copied[i] != stored[i] || old.count(tables[i]) != stored[i])
            throw DbError("the upgraded row counts differ");
        tell(i, stepsEachWay, QStringLiteral("Checking %1"));
    }
    run(target, QStringLiteral("COMMIT"));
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

// Writes the new layout into `part` from the old file under `connection`:
// from its pages when it is a plain file of tables the release made, else,
// or when a page turns out damaged, through the engine.
void writeUpgraded(QSqlDatabase &connection, const QByteArray &image, const QString &part)
{
    std::optional<PageRows> pages;
    std::vector<SchemaEntry> schema;
    if (const std::optional<FileHeader> header = plainFileHeader(image.first(std::min<qsizetype>(100, image.size())),
                                                                 image.size())) {
        pages.emplace(image, *header);
        try {
            schema = pages->schema();
        } catch (const PageDamage &) {
            pages.reset();
        }
    }
    if (!pages)
        schema = engineSchema(connection);
    const std::vector<OldTable> tables = readTables(connection, schema);
    if (std::any_of(tables.cbegin(), tables.cend(), [](const OldTable &table) { return !table.asReleased; }))
        pages.reset();

    Connection target(part);
    run(target.db(), QStringLiteral("PRAGMA journal_mode = OFF"));
    run(target.db(), QStringLiteral("PRAGMA synchronous = OFF"));
    run(target.db(), QStringLiteral("PRAGMA cache_size = -65536"));
    if (pages) {
        try {
            convert(target.db(), tables, *pages, upgradeProgress());
            return;
        } catch (const PageDamage &) {
            run(target.db(), QStringLiteral("ROLLBACK"));
        }
    }
    EngineRows engineRows(connection);
    convert(target.db(), tables, engineRows, upgradeProgress());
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
        {
            // The old file is only read, under a read transaction held to
            // the end; nothing but the new file, discarded on failure, is written.
            ReadHold hold(connection);
            const QByteArray image = EngineFilePages(connection).whole();
            // The copy is written while the new layout is: it has to be on
            // the disk only before the rename.
            copying = std::async(std::launch::async, [path, image] { return keepCopy(path, image); });
            writeUpgraded(connection, image, part);
        }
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
