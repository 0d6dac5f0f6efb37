#include "db/upgrade.h"
#include "db/schema.h"
#include "db/sql.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>

#include <filesystem>
#include <vector>

namespace db {

QString quotedEarlierName(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace {

const QString kOrderColumn = QStringLiteral("__order");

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

std::vector<OldTable> readTables(QSqlDatabase &old)
{
    std::vector<OldTable> tables;
    QHash<QString, size_t> positions;
    {
        QSqlQuery query = run(old, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        while (query.next()) {
            const QString name = query.value(0).toString();
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue; // the engine's own bookkeeping
            positions.insert(name, tables.size());
            tables.push_back({name, {}, false, {}, {}});
        }
    }
    for (OldTable &table : tables) {
        QSqlQuery info = run(old, QStringLiteral("PRAGMA table_info(%1)").arg(quotedEarlierName(table.name)));
        while (info.next()) {
            const QString column = info.value(1).toString();
            if (column == kOrderColumn)
                table.hasOrderColumn = true;
            else
                table.columns << column;
        }
        if (table.columns.isEmpty() || table.columns.size() > kMaxColumns)
            throw DbError("a table has no columns or more than the layout holds");
    }
    // Each table's first index; the earlier layout named it "<table> (index <name>)".
    QSqlQuery indexes = run(old, QStringLiteral("SELECT name, tbl_name FROM sqlite_master "
                                                "WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"));
    while (indexes.next()) {
        const auto found = positions.constFind(indexes.value(1).toString());
        if (found == positions.cend() || !tables[found.value()].indexName.isEmpty())
            continue;
        OldTable &table = tables[found.value()];
        const QString index = indexes.value(0).toString();
        QSqlQuery info = run(old, QStringLiteral("PRAGMA index_info(%1)").arg(quotedEarlierName(index)));
        if (!info.next())
            continue;
        table.indexColumn = info.value(2).toString();
        const QString prefix = table.name + QStringLiteral(" (index ");
        table.indexName = index.startsWith(prefix) && index.endsWith(QLatin1Char(')'))
                              ? index.mid(prefix.size(), index.size() - prefix.size() - 1)
                              : index;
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

void convert(QSqlDatabase &old, QSqlDatabase &target, const std::vector<OldTable> &tables)
{
    for (const QString &statement : schemaStatements())
        run(target, statement);
    QHash<int, QSqlQuery> inserts; // prepared once per column count
    QHash<qint64, qint64> copied;
    for (const OldTable &table : tables) {
        const qint64 id = addTableEntry(target, table.name, table.columns, table.indexName, table.indexColumn);
        const int count = int(table.columns.size());
        if (!inserts.contains(count)) {
            QSqlQuery insert(target);
            if (!insert.prepare(insertRowStatement(count)))
                throw DbError(insert.lastError().text().toStdString());
            inserts.insert(count, insert);
        }
        QSqlQuery &insert = inserts[count];
        QStringList columns;
        for (const QString &column : table.columns)
            columns << quotedEarlierName(column);
        // Tables made by another program have no order column; rowid is the nearest thing.
        const QString order = table.hasOrderColumn ? quotedEarlierName(kOrderColumn) : QStringLiteral("rowid");
        QSqlQuery rows = run(old, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                      .arg(columns.join(QStringLiteral(", ")), quotedEarlierName(table.name), order));
        qint64 seq = 0;
        while (rows.next()) {
            insert.addBindValue(id);
            insert.addBindValue(++seq);
            for (int column = 0; column < count; ++column) {
                const QVariant value = rows.value(column);
                insert.addBindValue(value.isNull() ? QVariant() : QVariant(value.toString()));
            }
            if (!insert.exec())
                throw DbError(insert.lastError().text().toStdString());
        }
        copied.insert(id, seq);
    }

    // The check: every table, in its order, and every table's row count.
    QSqlQuery names = run(target, QStringLiteral("SELECT id, name FROM tarvix_tables ORDER BY id"));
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
    QSqlQuery counts = run(target, QStringLiteral("SELECT table_id, COUNT(*) FROM tarvix_rows GROUP BY table_id"));
    while (counts.next())
        counted.insert(counts.value(0).toLongLong(), counts.value(1).toLongLong());
    for (size_t i = 0; i < tables.size(); ++i) {
        QSqlQuery before = run(old, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedEarlierName(tables[i].name)));
        before.next();
        const qint64 id = qint64(i) + 1;
        if (before.value(0).toLongLong() != counted.value(id) || copied.value(id) != counted.value(id))
            throw DbError("the upgraded row counts differ");
    }
}

void removeFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

void upgradeEarlierLayout(const QString &path)
{
    const QString part = path + QStringLiteral(".upgrading");
    removeFile(part); // left by an upgrade that was cut off
    QString copy;
    try {
        copy = keepCopy(path);
        {
            Connection old(path);
            const std::vector<OldTable> tables = readTables(old.db());
            Connection target(part);
            run(target.db(), QStringLiteral("BEGIN"));
            convert(old.db(), target.db(), tables);
            run(target.db(), QStringLiteral("COMMIT"));
        }
        // A journal beside the old file would be played into the new one.
        if (QFileInfo::exists(path + QStringLiteral("-journal")) || QFileInfo::exists(path + QStringLiteral("-wal")))
            throw DbError("the old file is still being written");
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(part.toStdWString()), std::filesystem::path(path.toStdWString()),
                                error);
        if (error)
            throw DbError(error.message());
    } catch (const DbError &error) {
        removeFile(part);
        if (!copy.isEmpty())
            QFile::remove(copy); // the file itself is as it was

        throw FileRefused(QStringLiteral("The database could not be brought to this version's layout (%1). "
                                         "It was left unchanged.")
                              .arg(QString::fromStdString(error.what())));
    }
}

} // namespace db
