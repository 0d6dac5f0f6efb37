#include "db/database.h"
#include "db/recordset.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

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

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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
    // Most of a building's tables hold a few short rows and each table and
    // index takes at least a page: at 1 KB a 10,000-building file is about a
    // quarter of its size at the 4 KB default, and a full tenant table still
    // fits in a few pages. Only a file's first write can set this.
    database->exec(QStringLiteral("PRAGMA page_size = 1024"));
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
    if (!database->m_db.open())
        throw DbError(database->m_db.lastError().text().toStdString());
    // A file that is not SQLite (an old-format file, garbage) fails here.
    database->exec(QStringLiteral("PRAGMA schema_version"));
    database->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    connections().insert(canonicalKey(path), database);
    return database;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text().toStdString());
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec())
        throw DbError(query.lastError().text().toStdString());
    return query;
}

void Database::TableList::append(const QString &name)
{
    const bool system = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
    if (firstUserTable == int(tables.size()) && system)
        ++firstUserTable;
    // Names are unique in a file, so the first position is the only one.
    positions.insert(name, int(tables.size()));
    tables.push_back({name, system});
}

int Database::schemaVersion()
{
    QSqlQuery query = exec(QStringLiteral("PRAGMA schema_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

const Database::TableList &Database::tables()
{
    const int version = schemaVersion();
    if (!m_tables || m_tables->schemaVersion != version) {
        TableList list;
        list.schemaVersion = version;
        QSqlQuery query = exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        while (query.next())
            list.append(query.value(0).toString());
        m_tables = std::move(list);
    }
    return *m_tables;
}

int Database::tableCount() { return int(tables().tables.size()); }

TableInfo Database::tableAt(int position)
{
    const auto &list = tables().tables;
    if (position < 0 || position >= int(list.size()))
        throw DbError("no table at that position");
    return list[size_t(position)];
}

std::optional<int> Database::walkTo(const QString &name)
{
    const TableList &list = tables();
    const auto found = list.positions.constFind(name);
    if (found == list.positions.cend() || found.value() < list.firstUserTable)
        return std::nullopt;
    return found.value();
}

void Database::createTable(const TableDef &def)
{
    if (def.name.trimmed().isEmpty() || def.columns.isEmpty())
        throw DbError("a table needs a name and columns");
    // Each statement below moves the schema version on by one: when nothing
    // else moved it, the kept list only gains this table.
    const TableList &before = tables();
    const int expectedVersion = before.schemaVersion + (def.indexName.isEmpty() ? 1 : 2);
    QStringList columns{quoteIdentifier(kOrderColumn) + QStringLiteral(" INTEGER PRIMARY KEY")};
    for (const QString &column : def.columns)
        columns << quoteIdentifier(column) + QStringLiteral(" TEXT");
    try {
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(def.name), columns.join(", ")));
        if (!def.indexName.isEmpty()) {
            // Index names share one namespace per file with the tables, so each
            // carries its table's name, first: the engine compares names from
            // the front while it reads a schema, and 30,000 names sharing a
            // lead cost a 10,000-building file's first open a sixth more work.
            const QString indexName = QStringLiteral("%1 (index %2)").arg(def.name, def.indexName);
            exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(quoteIdentifier(indexName), quoteIdentifier(def.name),
                          quoteIdentifier(def.indexColumn)));
        }
    } catch (const DbError &) {
        m_tables.reset();
        throw;
    }
    if (schemaVersion() == expectedVersion) {
        m_tables->append(def.name);
        m_tables->schemaVersion = expectedVersion;
    } else {
        m_tables.reset();
    }
}

std::unique_ptr<Recordset> Database::openRecordset(const QString &table)
{
    return std::unique_ptr<Recordset>(new Recordset(*this, table));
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
    m_tables.reset();
    const int depth = m_savepointDepth--;
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT tarvix_%1").arg(depth));
    exec(QStringLiteral("RELEASE SAVEPOINT tarvix_%1").arg(depth));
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
