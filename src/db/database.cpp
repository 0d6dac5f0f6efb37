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
    return connect(path, false);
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

const std::vector<TableInfo> &Database::tables()
{
    if (!m_tables) {
        std::vector<TableInfo> list;
        QSqlQuery query = exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        while (query.next()) {
            const QString name = query.value(0).toString();
            list.push_back({name, name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)});
        }
        m_tables = std::move(list);
    }
    return *m_tables;
}

int Database::tableCount() { return int(tables().size()); }

TableInfo Database::tableAt(int position)
{
    const auto &list = tables();
    if (position < 0 || position >= int(list.size()))
        throw DbError("no table at that position");
    return list[size_t(position)];
}

void Database::createTable(const TableDef &def)
{
    if (def.name.trimmed().isEmpty() || def.columns.isEmpty())
        throw DbError("a table needs a name and columns");
    m_tables.reset();
    QStringList columns{quoteIdentifier(kOrderColumn) + QStringLiteral(" INTEGER PRIMARY KEY")};
    for (const QString &column : def.columns)
        columns << quoteIdentifier(column) + QStringLiteral(" TEXT");
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(def.name), columns.join(", ")));
    if (!def.indexName.isEmpty()) {
        // Index names share one namespace per file, so each carries its table's name.
        const QString indexName = QStringLiteral("index:%1:%2").arg(def.indexName, def.name);
        exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                 .arg(quoteIdentifier(indexName), quoteIdentifier(def.name),
                      quoteIdentifier(def.indexColumn)));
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
