#include "db/database.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/serveraddress.h"
#include "db/upgrade.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>

#include <functional>
#include <vector>

namespace db {

namespace {

// Qt keeps its own register of connections in a static that ours removes
// from as each database closes. Touching Qt's first makes it outlive ours, so
// a process that ends with databases still open closes them before Qt's
// register is gone rather than into freed memory.
struct QtRegisterFirst {
    QtRegisterFirst() { QSqlDatabase::contains(QString()); }
};

struct OpenDatabases : QtRegisterFirst {
    QHash<QString, std::shared_ptr<Database>> byKey;
    // Broken server connections, out of the way of the next open but kept
    // alive for the recordsets and screens that still refer to them.
    std::vector<std::shared_ptr<Database>> retired;
};

OpenDatabases &openDatabases()
{
    static OpenDatabases all;
    return all;
}

QHash<QString, std::shared_ptr<Database>> &connections() { return openDatabases().byKey; }

std::vector<std::shared_ptr<Database>> &retired() { return openDatabases().retired; }

// Typed passwords by server address; nothing else ever sees them.
QHash<QString, QString> &typedPasswords()
{
    static QHash<QString, QString> all;
    return all;
}

int g_connectionSerial = 0;

// SQLSTATE classes of a broken connection and of a server shutting down; a
// failure the client library found itself (the socket closed) has none.
bool connectionBroke(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return state.isEmpty() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"));
}

// A role without the right to write (42501), a server or transaction that
// only reads (25006), a file opened for reading only (the engine's 8).
bool writeRefused(const QSqlDatabase &connection, const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    if (connection.driverName() == QLatin1String("QPSQL"))
        return state == QLatin1String("42501") || state == QLatin1String("25006");
    return (state.toInt() & 0xff) == 8;
}

// SQLite's result codes for a file it cannot read as a database.
bool fileDamaged(const QSqlDatabase &connection, const QSqlError &error)
{
    if (connection.driverName() != QLatin1String("QSQLITE"))
        return false;
    const int code = error.nativeErrorCode().toInt(); // extended codes keep the primary one low
    return (code & 0xff) == 11 /* CORRUPT */ || code == 266 /* IOERR_READ */ || code == 522 /* IOERR_SHORT_READ */;
}

[[noreturn]] void fail(const QSqlDatabase &connection, const QSqlError &error)
{
    if (fileDamaged(connection, error))
        throw FileDamaged(error.text());
    const QString cause = plainCause(connection, error);
    if (connection.driverName() == QLatin1String("QPSQL") && connectionBroke(error))
        throw ConnectionLost(error.text().toStdString(), cause);
    if (writeRefused(connection, error))
        throw ReadOnly();
    throw DbError(error.text().toStdString(), cause);
}

// Any number, the same in every copy of the program: taken while a first
// connection looks for the schema and makes it.
constexpr qint64 kSchemaLock = 0x7461727669780001LL;

QString canonicalKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The values of rows `first` to `end` of one column as a server's array
// literal: every element quoted, a NULL left bare.
QString arrayLiteral(size_t first, size_t end, const std::function<QVariant(size_t)> &valueAt)
{
    QString literal(QLatin1Char('{'));
    for (size_t row = first; row < end; ++row) {
        if (row > first)
            literal += QLatin1Char(',');
        const QVariant value = valueAt(row);
        if (value.isNull()) {
            literal += QLatin1String("NULL");
            continue;
        }
        literal += QLatin1Char('"');
        for (const QChar c : value.toString()) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                literal += QLatin1Char('\\');
            literal += c;
        }
        literal += QLatin1Char('"');
    }
    return literal + QLatin1Char('}');
}

} // namespace

QString plainCause(const QSqlDatabase &connection, const QSqlError &error)
{
    const QString text = error.text();
    if (connection.driverName() == QLatin1String("QSQLITE")) {
        switch (error.nativeErrorCode().toInt() & 0xff) {
        case 5:  // BUSY
        case 6:  // LOCKED
            return QStringLiteral("Another program holds the database file locked. Close it there, or wait for it, "
                                  "and try again.");
        case 8: // READONLY
        case 3: // PERM
        case 23: // AUTH
            return QStringLiteral("The database file, or the folder it is in, may only be read: this program cannot "
                                  "write there. Ask for permission to write, or copy the file to a folder of your own.");
        case 13: // FULL
            return QStringLiteral("The disk is full. Make room on it and try again.");
        case 10: // IOERR
            return QStringLiteral("The disk could not be read or written (an input/output error). Check the disk, "
                                  "make room on it, and try again.");
        case 14: // CANTOPEN
            return QStringLiteral("The database file cannot be opened or its folder cannot be written. Check that the "
                                  "folder exists and that you may write in it.");
        case 26: // NOTADB
            return QStringLiteral("The file is not a building database (or its first page is damaged). Choose "
                                  "another file.");
        default:
            return QString();
        }
    }
    if (connection.driverName() != QLatin1String("QPSQL"))
        return QString();
    const QString state = error.nativeErrorCode();
    auto says = [&text](const char *words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (says("no password supplied"))
        return QStringLiteral("The database server asks for a password. Type it in the server window, or keep it in "
                              "PGPASSWORD or ~/.pgpass.");
    if (state == QLatin1String("28P01") || says("password authentication failed"))
        return QStringLiteral("The database server refused the user name or the password. Check both and try again.");
    if (state.startsWith(QLatin1String("28")) || says("no pg_hba.conf entry"))
        return QStringLiteral("The database server does not let this user in from this computer. Ask its "
                              "administrator.");
    if (state == QLatin1String("3D000") || (says("database") && says("does not exist")))
        return QStringLiteral("The database server has no database of that name. Check the name, or ask its "
                              "administrator to make it.");
    if (state == QLatin1String("54000") || says("index row size") || says("exceeds"))
        return QStringLiteral("A name is longer than the database server can keep. Shorten it (building names "
                              "up to 300 characters) and try again.");
    if (says("could not translate host name") || says("Name or service not known"))
        return QStringLiteral("The database server's name is not known on this network. Check the address.");
    if (says("Connection refused") || says("timeout expired") || says("could not connect") ||
        says("No route to host") || says("server closed the connection") || state.startsWith(QLatin1String("57P")))
        return QStringLiteral("The database server does not answer: it may be stopped, or the network down. Check "
                              "that it is running and try again.");
    return QString();
}

QString causeBeneath(const DbError &error)
{
    if (const auto *refused = dynamic_cast<const FileRefused *>(&error))
        return refused->message();
    return error.cause();
}

QSqlQuery run(QSqlDatabase &connection, const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    // A server prepares only plain statements: BEGIN, SAVEPOINT or CREATE,
    // which have nothing bound, run as they are.
    if (bindings.isEmpty() && connection.driverName() == QLatin1String("QPSQL")) {
        if (!query.exec(sql))
            fail(connection, query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        fail(connection, query.lastError());
    for (const QVariant &value : bindings)
        query.addBindValue(value);
    if (!query.exec())
        fail(connection, query.lastError());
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
    if (isServerAddress(path))
        throw DbError("a server database is made by the server's administrator");
    if (QFileInfo::exists(path))
        throw DbError("the database file already exists");
    auto database = connect(path, false);
    Transaction transaction(*database);
    for (const QString &statement : schemaStatements())
        database->query(statement);
    transaction.commit();
    database->m_hasSchema = true;
    return database;
}

void Database::keepPassword(const QString &address, const QString &password)
{
    const std::optional<ServerAddress> parsed = parseServerAddress(address);
    if (!parsed)
        return;
    if (password.isEmpty())
        typedPasswords().remove(serverAddressText(*parsed));
    else
        typedPasswords().insert(serverAddressText(*parsed), password);
}

void Database::closeAll()
{
    connections().clear();
    retired().clear();
}

std::shared_ptr<Database> Database::connectServer(const QString &text)
{
    const std::optional<ServerAddress> address = parseServerAddress(text);
    if (!address)
        throw FileRefused(QStringLiteral("%1 is not a server database address: use postgresql://USER@HOST[:PORT]/DBNAME "
                                         "[?sslmode=MODE] (the password goes in PGPASSWORD or ~/.pgpass).")
                              .arg(isServerAddress(text) ? QStringLiteral("This") : text));
    const QString key = serverAddressText(*address);
    if (auto found = connections().find(key); found != connections().end())
        return found.value();

    std::shared_ptr<Database> database(new Database(key, QStringLiteral("tarvix-db-%1").arg(++g_connectionSerial)));
    database->m_server = true;
    database->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), database->m_connectionName);
    if (!database->m_db.isValid())
        throw DbError("the PostgreSQL driver of Qt SQL is not installed");
    database->m_db.setHostName(address->host);
    database->m_db.setPort(address->port);
    database->m_db.setUserName(address->user);
    database->m_db.setDatabaseName(address->database);
    // With TLS required the client library sends no password before it holds.
    database->m_db.setConnectOptions(serverConnectOptions(*address, qEnvironmentVariable("PGSSLMODE")));
    // Without one the client library looks in PGPASSWORD and ~/.pgpass.
    if (const auto typed = typedPasswords().constFind(key); typed != typedPasswords().cend())
        database->m_db.setPassword(*typed);
    database->openConnection();
    {
        QSqlQuery role = database->query(QStringLiteral("SELECT session_user"));
        database->m_role = role.next() ? role.value(0).toString() : QString();
    }
    {
        // Two programs starting on an empty database: one makes the schema,
        // the other waits for it and then finds it.
        Transaction transaction(*database);
        database->query(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLock});
        if (detectLayout(database->m_db) == Layout::Empty) {
            for (const QString &statement : schemaStatements(database->m_db))
                database->query(statement);
            database->m_hasSchema = true;
            createMainTable(*database);
        } else if (!hasChangeCounter(database->m_db)) {
            for (const QString &statement : changeCounterStatements())
                database->query(statement);
        }
        transaction.commit();
    }
    database->m_hasSchema = true;
    database->moveEarlierNetworkTables();
    connections().insert(key, database);
    return database;
}

std::shared_ptr<Database> Database::connect(const QString &path, bool mustExist)
{
    if (isServerAddress(path))
        return connectServer(path);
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
    // Another program's write in progress is waited for, as on a server.
    database->m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    database->openConnection();
    Layout layout = Layout::Empty;
    try {
        layout = detectLayout(database->m_db);
    } catch (const FileDamaged &) {
        throw FileDamaged(damagedMessage(database->m_path));
    }
    if (layout == Layout::Earlier) {
        // The file is replaced whole by its upgraded copy: the upgrade
        // closes this connection, which must not hold the file it had.
        upgradeEarlierLayout(database->m_db, database->m_path);
        database->openConnection();
        layout = detectLayout(database->m_db);
        if (layout != Layout::Current)
            throw DbError("the upgraded file is not in the current layout");
    }
    database->m_hasSchema = layout == Layout::Current;
    database->moveEarlierNetworkTables();
    connections().insert(canonicalKey(path), database);
    return database;
}

// A device-server address kept under the earlier name moves to the program's
// own; a tenant table of a building named so has other columns and stays.
void Database::moveEarlierNetworkTables()
{
    if (!m_hasSchema)
        return;
    // The names' keys fold A to Z: the range holds every "NETWORK:" key.
    QSqlQuery found = query(QStringLiteral("SELECT id, name, columns FROM tarvix_tables WHERE name_key >= ? AND name_key < ?"),
                            {nameKey(kEarlierNetworkPrefix), nameKey(kEarlierNetworkPrefix).chopped(1) + QLatin1Char(';')});
    QList<std::pair<qint64, QString>> moving;
    while (step(found))
        if (const QString name = found.value(1).toString();
            name.startsWith(kEarlierNetworkPrefix) && decodeColumns(found.value(2).toString()) == kNetworkColumns)
            moving.append({found.value(0).toLongLong(), kNetworkTablePrefix + name.mid(kEarlierNetworkPrefix.size())});
    if (moving.isEmpty())
        return;
    try {
        Transaction transaction(*this);
        for (const auto &[id, moved] : moving) {
            QSqlQuery taken = query(QStringLiteral("SELECT 1 FROM tarvix_tables WHERE name_key = ?"), {nameKey(moved)});
            if (!step(taken))
                query(QStringLiteral("UPDATE tarvix_tables SET name = ?, name_key = ? WHERE id = ?"),
                      {moved, nameKey(moved), id});
        }
        transaction.commit();
    } catch (const FileDamaged &) {
        throw;
    } catch (const ConnectionLost &) {
        throw;
    } catch (const DbError &) {
        // A file this program may only read keeps them where they were.
    }
}

void Database::openConnection()
{
    if (!m_db.open())
        throw DbError(m_db.lastError().text().toStdString(), plainCause(m_db, m_db.lastError()));
    if (!m_server)
        query(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

QString Database::damagedMessage(const QString &path)
{
    QString copy; // the latest, as upgrades number them
    for (int n = 1;; ++n) {
        const QString candidate = path + kBeforeUpgradeSuffix + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (!QFileInfo(candidate).isFile())
            break;
        copy = candidate;
    }
    const QString message = QStringLiteral("The database file %1 is damaged: a part of it could not be read, "
                                           "so nothing more is written to it.")
                                .arg(path);
    return copy.isEmpty() ? message + QStringLiteral(" Put back a copy from your backup.")
                          : message + QStringLiteral(" Its copy from before the upgrade is %1.").arg(copy);
}

void Database::refuseWriteIfDamaged() const
{
    if (m_damaged)
        throw FileDamaged(damagedMessage(m_path));
}

void Database::failed(const QSqlError &error)
{
    try {
        fail(m_db, error);
    } catch (const FileDamaged &) {
        m_damaged = true;
        forgetKeptRows();
        throw FileDamaged(damagedMessage(m_path));
    }
}

bool Database::step(QSqlQuery &query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        failed(query.lastError());
    return false;
}

QSqlQuery Database::query(const QString &sql, const QVariantList &bindings)
{
    try {
        return run(m_db, sql, bindings);
    } catch (const FileDamaged &) {
        m_damaged = true;
        forgetKeptRows();
        throw FileDamaged(damagedMessage(m_path));
    } catch (const ConnectionLost &) {
        retire();
        throw;
    }
}

void Database::retire()
{
    // The next open connects afresh, so the program goes on once the
    // server is back; whoever still holds this one gets errors, not a hang.
    forgetKeptRows();
    if (const auto found = connections().find(m_path); found != connections().end() && found->get() == this) {
        retired().push_back(found.value());
        connections().erase(found);
    }
}

QSqlQuery Database::prepare(const QString &sql)
{
    QSqlQuery prepared(m_db);
    prepared.setForwardOnly(true);
    try {
        if (!prepared.prepare(sql))
            fail(m_db, prepared.lastError());
    } catch (const ConnectionLost &) {
        retire();
        throw;
    }
    return prepared;
}

void Database::execPrepared(QSqlQuery &prepared, const QVariantList &bindings)
{
    for (qsizetype i = 0; i < bindings.size(); ++i)
        prepared.bindValue(int(i), bindings[i]);
    try {
        if (!prepared.exec())
            fail(m_db, prepared.lastError());
    } catch (const ConnectionLost &) {
        retire();
        throw;
    }
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &bindings)
{
    forgetKeptRows();
    return query(sql, bindings);
}

void Database::forgetKeptRows()
{
    m_kept.clear();
    m_seenChanges = -1;
    m_ownChanges = 0;
}

QSqlQuery Database::writeRows(const QString &sql, const QVariantList &bindings)
{
    refuseWriteIfDamaged();
    QSqlQuery done = query(sql, bindings);
    if (m_movedAtDepth == 0) {
        ++m_ownChanges;
        m_movedAtDepth = m_savepointDepth;
    }
    return done;
}

void Database::followOtherConnections()
{
    if (m_server) {
        // Counts only go up: a count our own statements account for exactly
        // means no one else wrote since the rows were read.
        const qint64 now = changeCount(m_db);
        if (now < 0 || m_seenChanges < 0 || now != m_seenChanges + m_ownChanges)
            forgetKeptRows();
        m_seenChanges = now;
        m_ownChanges = 0;
        return;
    }
    // Moves on whenever another connection commits a change to the file.
    QSqlQuery version = query(QStringLiteral("PRAGMA data_version"));
    step(version);
    const qint64 now = version.value(0).toLongLong();
    if (now != m_dataVersion)
        forgetKeptRows();
    m_dataVersion = now;
}

StoredRows Database::rowsOf(qint64 tableId, int columns, quint64 &generation)
{
    followOtherConnections();
    if (const auto found = m_kept.constFind(tableId); found != m_kept.cend()) {
        generation = found->generation;
        return found->rows;
    }
    QStringList values;
    for (int position = 0; position < columns; ++position)
        values << QStringLiteral("v%1").arg(position);
    QSqlQuery read = query(QStringLiteral("SELECT seq, %1 FROM tarvix_rows WHERE table_id = ? ORDER BY seq")
                               .arg(values.join(QStringLiteral(", "))),
                           {tableId});
    StoredRows rows;
    while (step(read)) {
        StoredRow row;
        row.seq = read.value(0).toLongLong();
        for (int i = 0; i < columns; ++i)
            row.values << read.value(i + 1);
        rows.push_back(std::move(row));
    }
    generation = ++m_lastGeneration;
    m_kept.insert(tableId, {generation, rows});
    return rows;
}

quint64 Database::wrote(qint64 tableId, quint64 generation, const StoredRows &rows)
{
    followOtherConnections();
    const auto found = m_kept.find(tableId);
    if (found == m_kept.end() || found->generation != generation || generation == 0) {
        m_kept.remove(tableId);
        return 0;
    }
    found->rows = rows;
    found->generation = ++m_lastGeneration;
    return found->generation;
}

int Database::tableCount()
{
    if (!m_hasSchema)
        return 0;
    QSqlQuery found = query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM tarvix_tables"));
    step(found);
    return int(schemaTables().size()) + found.value(0).toInt();
}

TableInfo Database::tableAt(int position)
{
    const int systemTables = int(schemaTables().size());
    if (m_hasSchema && position >= 0 && position < systemTables)
        return {schemaTables()[position], true};
    if (m_hasSchema && position >= systemTables) {
        QSqlQuery found = query(QStringLiteral("SELECT name FROM tarvix_tables WHERE id = ?"),
                               {qint64(position) - systemTables + 1});
        if (step(found))
            return {found.value(0).toString(), false};
    }
    throw DbError("no table at that position");
}

std::optional<Database::Entry> Database::find(const QString &name)
{
    if (!m_hasSchema)
        return std::nullopt;
    QSqlQuery found = query(QStringLiteral("SELECT id, name, columns FROM tarvix_tables WHERE name_key = ?"),
                           {nameKey(name)});
    if (!step(found))
        return std::nullopt;
    Entry entry{found.value(0).toLongLong(), found.value(1).toString(), {}};
    const QString columns = found.value(2).toString();
    if (step(found))
        throw DbError("the table list names a table twice");
    if (entry.name != name)
        return std::nullopt;
    entry.columns = decodeColumns(columns);
    return entry;
}

std::optional<TableDef> Database::definition(const QString &name)
{
    const std::optional<Entry> entry = find(name);
    if (!entry)
        return std::nullopt;
    QSqlQuery index = query(QStringLiteral("SELECT index_name, index_column FROM tarvix_tables WHERE id = ?"), {entry->id});
    step(index);
    return TableDef{entry->name, entry->columns, index.value(0).toString(), index.value(1).toString()};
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
    // Two programs adding one name at once: the second waits, then sees it.
    lockForAdding();
    if (!m_hasSchema) {
        // A file opened with no table at all takes the schema with its first table.
        for (const QString &statement : schemaStatements())
            query(statement);
        m_hasSchema = true;
    }
    QSqlQuery taken = query(QStringLiteral("SELECT 1 FROM tarvix_tables WHERE name_key = ?"), {nameKey(def.name)});
    if (step(taken))
        throw DbError("a table of that name already exists");
    addTableEntry(m_db, def.name, def.columns, def.indexName, def.indexColumn);
    transaction.commit();
}

void Database::addColumns(const QString &table, const QStringList &columns)
{
    Transaction transaction(*this);
    if (m_server)
        query(QStringLiteral("LOCK TABLE tarvix_tables IN SHARE ROW EXCLUSIVE MODE"));
    const std::optional<Entry> entry = find(table);
    if (!entry)
        throw DbError("no such table");
    QStringList all = entry->columns;
    for (const QString &column : columns) {
        if (all.contains(column))
            throw DbError("the table has that column already");
        all << column;
    }
    if (all.size() > kMaxColumns)
        throw DbError("a table has too many columns");
    query(QStringLiteral("UPDATE tarvix_tables SET columns = ? WHERE id = ?"), {encodeColumns(all), entry->id});
    forgetKeptRows();
    transaction.commit();
}

void Database::lockForAdding()
{
    if (m_server && m_hasSchema)
        query(QStringLiteral("LOCK TABLE tarvix_tables IN SHARE ROW EXCLUSIVE MODE"));
}

std::vector<TableContents> Database::contents()
{
    std::vector<TableContents> tables;
    if (!m_hasSchema)
        return tables;
    QHash<qint64, size_t> positions;
    QSqlQuery catalog = query(QStringLiteral("SELECT id, name, columns, index_name, index_column FROM tarvix_tables "
                                             "ORDER BY id"));
    while (step(catalog)) {
        positions.insert(catalog.value(0).toLongLong(), tables.size());
        tables.push_back({{catalog.value(1).toString(), decodeColumns(catalog.value(2).toString()),
                           catalog.value(3).toString(), catalog.value(4).toString()},
                          {}});
    }
    // Only the columns some table has: each one read is a value made per row.
    qsizetype widest = 1;
    for (const TableContents &table : tables)
        widest = std::max(widest, table.definition.columns.size());
    QStringList values;
    for (int position = 0; position < widest; ++position)
        values << QStringLiteral("v%1").arg(position);
    QSqlQuery rows = query(QStringLiteral("SELECT table_id, %1 FROM tarvix_rows ORDER BY table_id, seq")
                               .arg(values.join(QStringLiteral(", "))));
    while (step(rows)) {
        const auto found = positions.constFind(rows.value(0).toLongLong());
        if (found == positions.cend())
            throw DbError("a row belongs to no table");
        TableContents &table = tables[found.value()];
        QVariantList row;
        for (int column = 0; column < table.definition.columns.size(); ++column)
            row << rows.value(column + 1);
        table.rows << row;
    }
    return tables;
}

void Database::appendTables(const std::vector<TableContents> &tables, const ui::Progress &progress,
                            const QString &cancelled)
{
    qint64 total = 0;
    for (const TableContents &table : tables) {
        const TableDef &def = table.definition;
        if (def.name.trimmed().isEmpty() || def.columns.isEmpty() || def.columns.size() > kMaxColumns ||
            (!def.indexName.isEmpty() && !def.columns.contains(def.indexColumn)))
            throw DbError("a table to add is not one the layout holds");
        total += table.rows.size();
    }
    Transaction transaction(*this);
    forgetKeptRows();
    // As createTable: a program adding a table meanwhile waits for the copy.
    if (m_server)
        query(QStringLiteral("LOCK TABLE tarvix_tables IN SHARE ROW EXCLUSIVE MODE"));
    if (!m_hasSchema) {
        for (const QString &statement : schemaStatements())
            query(statement);
        m_hasSchema = true;
    }
    struct Known {
        qint64 id = 0;
        QString name;
        qsizetype columns = 0;
    };
    QHash<QString, Known> known;
    qint64 lastId = 0;
    QSqlQuery catalog = query(QStringLiteral("SELECT id, name_key, name, columns FROM tarvix_tables"));
    while (step(catalog)) {
        const qint64 id = catalog.value(0).toLongLong();
        known.insert(catalog.value(1).toString(),
                     {id, catalog.value(2).toString(), decodeColumns(catalog.value(3).toString()).size()});
        lastId = std::max(lastId, id);
    }

    // Every full statement binds the same 1,800 values, far inside the
    // engine's limit: Qt's drivers slow down more than in proportion on much
    // longer lists of bound values (1,800 rows a statement took six times as long).
    constexpr int kRowsPerStatement = 100;
    // On a server a batch is 18 bound values however many rows it has.
    constexpr int kServerRowsPerStatement = 5000;

    std::vector<QVariantList> entries;
    // Each row where it is, with its table's id and its place: copies of
    // 190,000 rows of 18 values each cost more than writing them.
    struct RowAt {
        const QVariantList *given = nullptr;
        qint64 id = 0;
        qint64 seq = 0;
        qsizetype columns = 0;
    };
    std::vector<RowAt> rows;
    rows.reserve(size_t(total));
    for (const TableContents &table : tables) {
        const TableDef &def = table.definition;
        const QString key = nameKey(def.name);
        qint64 id = 0;
        qint64 seq = 0;
        qsizetype columns = def.columns.size();
        if (const auto found = known.constFind(key); found != known.cend()) {
            if (found->name != def.name)
                throw DbError("a table of that name already exists");
            id = found->id;
            columns = std::min(columns, found->columns); // the rest of a longer row is left out
            QSqlQuery last = query(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM tarvix_rows WHERE table_id = ?"),
                                   {id});
            step(last);
            seq = last.value(0).toLongLong();
        } else {
            id = ++lastId;
            known.insert(key, {id, def.name, columns});
            const QVariant noIndex;
            entries.push_back({id, def.name, key, encodeColumns(def.columns),
                               def.indexName.isEmpty() ? noIndex : QVariant(def.indexName),
                               def.indexName.isEmpty() ? noIndex : QVariant(def.indexColumn)});
        }
        for (const QVariantList &given : table.rows) {
            if (given.size() > def.columns.size())
                throw DbError("a row has more values than the table has columns");
            rows.push_back({&given, id, ++seq, std::min(given.size(), columns)});
        }
    }

    // A server takes a batch as one array per column, a few bound values
    // for thousands of rows, where a row of values costs its own literals
    // to send and parse.
    const bool arrays = m_server;
    const size_t batch = arrays ? size_t(kServerRowsPerStatement) : size_t(kRowsPerStatement);
    const auto write = [&](size_t items, const std::function<QVariant(size_t, int)> &value, const QString &table,
                           const QStringList &names, const QStringList &types, bool countsAsChange, qint64 &done) {
        const int perRow = int(names.size());
        QSqlQuery full;
        bool prepared = false;
        for (size_t first = 0; first < items; first += batch) {
            const size_t count = std::min(batch, items - first);
            QVariantList bindings;
            if (arrays) {
                for (int column = 0; column < perRow; ++column)
                    bindings << arrayLiteral(first, first + count, [&](size_t row) { return value(row, column); });
            } else {
                bindings.reserve(qsizetype(count) * perRow);
                for (size_t row = first; row < first + count; ++row)
                    for (int column = 0; column < perRow; ++column)
                        bindings << value(row, column);
            }
            const auto statement = [&] {
                if (arrays) {
                    QStringList arrays;
                    for (const QString &type : types)
                        arrays << QStringLiteral("CAST(? AS %1[])").arg(type);
                    return QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                        .arg(table, names.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
                }
                const QString group = QStringLiteral("(?") + QStringLiteral(", ?").repeated(perRow - 1) + QLatin1Char(')');
                QStringList groups;
                for (size_t i = 0; i < count; ++i)
                    groups << group;
                return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                    .arg(table, names.join(QStringLiteral(", ")), groups.join(QStringLiteral(", ")));
            };
            if (count == batch || arrays) {
                if (!prepared)
                    full = prepare(statement());
                prepared = true;
                execPrepared(full, bindings);
            } else {
                QSqlQuery last = prepare(statement());
                execPrepared(last, bindings);
            }
            if (countsAsChange && m_movedAtDepth == 0) { // as writeRows
                ++m_ownChanges;
                m_movedAtDepth = m_savepointDepth;
            }
            done += qint64(count);
            if (countsAsChange && !ui::tell(progress, done, total, QStringLiteral("Copying rows")))
                throw Cancelled(cancelled);
        }
    };
    const QString bigint = QStringLiteral("bigint");
    const QString text = QStringLiteral("text");
    qint64 entriesDone = 0;
    write(entries.size(), [&](size_t row, int column) { return entries[row][column]; }, QStringLiteral("tarvix_tables"),
          {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("name_key"), QStringLiteral("columns"),
           QStringLiteral("index_name"), QStringLiteral("index_column")},
          {bigint, text, text, text, text, text}, false, entriesDone);
    QStringList rowColumns{QStringLiteral("table_id"), QStringLiteral("seq")};
    QStringList rowTypes{bigint, bigint};
    for (int position = 0; position < kMaxColumns; ++position) {
        rowColumns << QStringLiteral("v%1").arg(position);
        rowTypes << text;
    }
    qint64 rowsDone = 0;
    const auto rowValue = [&](size_t at, int column) -> QVariant {
        const RowAt &row = rows[at];
        if (column < 2)
            return column == 0 ? row.id : row.seq;
        return column - 2 < row.columns ? Recordset::stored((*row.given)[column - 2]) : QVariant();
    };
    write(rows.size(), rowValue, QStringLiteral("tarvix_rows"), rowColumns, rowTypes, true, rowsDone);
    transaction.commit();
}

std::unique_ptr<Recordset> Database::openRecordset(const QString &table)
{
    const std::optional<Entry> entry = find(table);
    if (!entry)
        throw DbError("no such table");
    return std::unique_ptr<Recordset>(new Recordset(*this, entry->id, entry->columns));
}

// The outermost block is a transaction of its own: on a file it takes the
// write lock at once (BEGIN IMMEDIATE), so two programs writing at the same
// instant queue for it rather than one failing on a read lock it cannot
// upgrade. Inner blocks are savepoints. The depth moves only once the
// statement went through, so a failed BEGIN or COMMIT leaves it matching
// what the engine holds.
void Database::beginSavepoint()
{
    refuseWriteIfDamaged();
    const int depth = m_savepointDepth + 1;
    query(depth > 1    ? QStringLiteral("SAVEPOINT tarvix_%1").arg(depth)
          : m_server ? QStringLiteral("BEGIN")
                     : QStringLiteral("BEGIN IMMEDIATE"));
    m_savepointDepth = depth;
}

void Database::releaseSavepoint()
{
    const int depth = m_savepointDepth;
    query(depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT tarvix_%1").arg(depth));
    m_savepointDepth = depth - 1;
    if (m_movedAtDepth == depth) // the block's move is its parent's now, or committed
        m_movedAtDepth = depth - 1;
}

void Database::rollbackSavepoint()
{
    forgetKeptRows();
    const int depth = m_savepointDepth--;
    if (m_movedAtDepth >= depth)
        m_movedAtDepth = 0;
    if (depth == 1) {
        query(QStringLiteral("ROLLBACK"));
    } else {
        query(QStringLiteral("ROLLBACK TO SAVEPOINT tarvix_%1").arg(depth));
        query(QStringLiteral("RELEASE SAVEPOINT tarvix_%1").arg(depth));
    }
    // The schema made with a first table may have gone with it.
    if (m_hasSchema)
        m_hasSchema = hasSchemaTables(m_db);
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
