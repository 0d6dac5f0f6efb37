#include "db/database.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/upgrade.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>

namespace db {

namespace {

QHash<QString, std::shared_ptr<Database>> &connections()
{
    static QHash<QString, std::shared_ptr<Database>> all;
    return all;
}

int g_connectionSerial = 0;

QString canonicalKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

QSqlQuery run(QSqlDatabase &connection, const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text().toStdString());
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec())
        throw DbError(query.lastError().text().toStdString());
    return query;
}

Database::Database(QString path, QString connectionName)
    : m_path(std::move(path)), m_connectionName(std::move(connectionName))
{
}

Database::~Database()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::shared_ptr<Database> Database::open(const QString &path) { return connect(path, true); }

std::shared_ptr<Database> Database::create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError("the database file already exists");
    auto database = connect(path, false);
    Transaction transaction(*database);
    for (const QString &statement : schemaStatements())
        database->exec(statement);
    transaction.commit();
    database->m_hasSchema = true;
    return database;
}

void Database::closeAll() { connections().clear(); }

std::shared_ptr<Database> Database::connect(const QString &path, bool mustExist)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (mustExist && !info.isFile()))
        throw DbError("the database file is missing");
    const QString key = canonicalKey(path);
    if (auto found = connections().find(key); found != connections().end())
        return found.value();

    std::shared_ptr<Database> database(
        new Database(info.absoluteFilePath(),
                     QStringLiteral("tarvix-db-%1").arg(++g_connectionSerial)));
    database->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database->m_connectionName);
    database->m_db.setDatabaseName(database->m_path);
    database->openConnection();
    Layout layout = detectLayout(database->m_db);
    if (layout == Layout::Earlier) {
        // The file is replaced whole by its upgraded copy: this connection
        // must not hold the file it had.
        database->m_db.close();
        upgradeEarlierLayout(database->m_path);
        database->openConnection();
        layout = detectLayout(database->m_db);
        if (layout != Layout::Current)
            throw DbError("the upgraded file is not in the current layout");
    }
    database->m_hasSchema = layout == Layout::Current;
    connections().insert(canonicalKey(path), database);
    return database;
}

void Database::openConnection()
{
    if (!m_db.open())
        throw DbError(m_db.lastError().text().toStdString());
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &bindings) { return run(m_db, sql, bindings); }

int Database::tableCount()
{
    if (!m_hasSchema)
        return 0;
    QSqlQuery query = exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM tarvix_tables"));
    query.next();
    return int(schemaTables().size()) + query.value(0).toInt();
}

TableInfo Database::tableAt(int position)
{
    const int systemTables = int(schemaTables().size());
    if (m_hasSchema && position >= 0 && position < systemTables)
        return {schemaTables()[position], true};
    if (m_hasSchema && position >= systemTables) {
        QSqlQuery query = exec(QStringLiteral("SELECT name FROM tarvix_tables WHERE id = ?"),
                               {qint64(position) - systemTables + 1});
        if (query.next())
            return {query.value(0).toString(), false};
    }
    throw DbError("no table at that position");
}

std::optional<Database::Entry> Database::find(const QString &name)
{
    if (!m_hasSchema)
        return std::nullopt;
    QSqlQuery query = exec(QStringLiteral("SELECT id, name, columns FROM tarvix_tables WHERE name_key = ?"),
                           {nameKey(name)});
    if (!query.next())
        return std::nullopt;
    Entry entry{query.value(0).toLongLong(), query.value(1).toString(), {}};
    const QString columns = query.value(2).toString();
    if (query.next())
        throw DbError("the table list names a table twice");
    if (entry.name != name)
        return std::nullopt;
    entry.columns = decodeColumns(columns);
    return entry;
}

std::optional<int> Database::walkTo(const QString &name)
{
    const std::optional<Entry> entry = find(name);
    if (!entry)
        return std::nullopt;
    return int(schemaTables().size() + entry->id - 1);
}

void Database::createTable(const TableDef &def)
{
    if (def.name.trimmed().isEmpty() || def.columns.isEmpty())
        throw DbError("a table needs a name and columns");
    if (def.columns.size() > kMaxColumns)
        throw DbError("a table has too many columns");
    if (!def.indexName.isEmpty() && !def.columns.contains(def.indexColumn))
        throw DbError("an index on a column the table does not have");
    Transaction transaction(*this);
    if (!m_hasSchema) {
        // A file opened with no table at all takes the schema with its first table.
        for (const QString &statement : schemaStatements())
            exec(statement);
        m_hasSchema = true;
    }
    if (exec(QStringLiteral("SELECT 1 FROM tarvix_tables WHERE name_key = ?"), {nameKey(def.name)}).next())
        throw DbError("a table of that name already exists");
    addTableEntry(m_db, def.name, def.columns, def.indexName, def.indexColumn);
    transaction.commit();
}

std::unique_ptr<Recordset> Database::openRecordset(const QString &table)
{
    const std::optional<Entry> entry = find(table);
    if (!entry)
        throw DbError("no such table");
    return std::unique_ptr<Recordset>(new Recordset(*this, entry->id, entry->columns));
}

void Database::beginSavepoint()
{
    exec(QStringLiteral("SAVEPOINT tarvix_%1").arg(++m_savepointDepth));
}

void Database::releaseSavepoint()
{
    exec(QStringLiteral("RELEASE SAVEPOINT tarvix_%1").arg(m_savepointDepth--));
}

void Database::rollbackSavepoint()
{
    const int depth = m_savepointDepth--;
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT tarvix_%1").arg(depth));
    exec(QStringLiteral("RELEASE SAVEPOINT tarvix_%1").arg(depth));
    // The schema made with a first table may have gone with it.
    if (m_hasSchema)
        m_hasSchema = exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'tarvix_schema'")).next();
}

Transaction::Transaction(Database &db) : m_db(db) { m_db.beginSavepoint(); }

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_db.rollbackSavepoint();
    } catch (const DbError &) {
        // The connection is already unusable; the engine discards the work itself.
    }
}

void Transaction::commit()
{
    m_db.releaseSavepoint();
    m_done = true;
}

} // namespace db
