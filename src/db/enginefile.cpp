/*
 * Reaches beneath a Qt SQLite connection to the engine's own handle and file. EngineStatement
 * prepares, binds and steps statements directly, throwing DbError with the engine's message on any
 * failure. ReadHold opens a read transaction and takes the shared lock, so the file cannot change
 * while EngineFilePages reads its raw bytes through the engine's open file, keeping each page it
 * has read. schemaFromPages joins them: under a hold it reads the header and gives the pages to
 * PageReader for the schema. It answers empty when the connection is inside a transaction, has no
 * file beneath it, or has a header that cannot be read or damaged pages.
 */
#include "db/enginefile.h"
#include "db/sql.h"

#include <QSqlDriver>
#include <QVariant>

#include <new>

#include <sqlite3.h>

namespace db {

namespace {

// The engine's last error message is read here, so this must come before any other engine call on
// the connection replaces it.
[[noreturn]] void failed(sqlite3 *engine) { throw DbError(sqlite3_errmsg(engine)); }

} // namespace

sqlite3 *engineOf(QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // A connection of another driver, such as a server database, has no handle of this type name,
    // so it is refused rather than cast.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError("not a database file");
    // The variant holds the sqlite3 pointer itself, so its data is read as a pointer to one.
    sqlite3 *engine = *static_cast<sqlite3 *const *>(handle.constData());
    if (!engine)
        throw DbError("the database file is not open");
    return engine;
}

EngineStatement::EngineStatement(sqlite3 *engine, const QString &sql) : m_engine(engine)
{
    const QByteArray text = sql.toUtf8();
    // Only the first statement in sql is prepared; no tail pointer is asked for, so any text after
    // it is ignored.
    if (sqlite3_prepare_v2(engine, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
        failed(engine);
}

EngineStatement::~EngineStatement() { sqlite3_finalize(m_statement); }

void EngineStatement::bind(int position, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, position, value) != SQLITE_OK)
        failed(m_engine);
}

// An empty view may carry a null pointer, which SQLite binds as NULL rather than as empty text;
// the empty literal keeps the value text.
void EngineStatement::bindText(int position, QByteArrayView utf8)
{
    // Bound without a copy: the bytes outlive the statement's next run.
    if (sqlite3_bind_text64(m_statement, position, utf8.empty() ? "" : utf8.data(), sqlite3_uint64(utf8.size()),
                            SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        failed(m_engine);
}

void EngineStatement::bindNull(int position)
{
    if (sqlite3_bind_null(m_statement, position) != SQLITE_OK)
        failed(m_engine);
}

bool EngineStatement::step()
{
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default: {
        // The message is taken before the reset, which can replace it; the reset leaves the
        // statement ready to run again after the throw.
        const DbError error(sqlite3_errmsg(m_engine));
        sqlite3_reset(m_statement);
        throw error;
    }
    }
}

void EngineStatement::run()
{
    // Any rows are stepped past and dropped; the reset lets the same statement be bound and run
    // again.
    while (step()) {
    }
    sqlite3_reset(m_statement);
}

bool EngineStatement::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

bool EngineStatement::isInteger(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER; }

qint64 EngineStatement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

QByteArrayView EngineStatement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The view points into the engine's own buffer and lasts only until the statement is next
    // stepped, reset or finalized.
    return {bytes, sqlite3_column_bytes(m_statement, column)};
}

ReadHold::ReadHold(QSqlDatabase &connection) : m_connection(connection)
{
    // Inside a transaction of its own a connection may have written pages
    // the disk does not hold yet, or some the disk holds but no one should read.
    if (!sqlite3_get_autocommit(engineOf(connection)))
        throw DbError("a transaction is open on the database file");
    // A plain BEGIN takes no lock by itself; the read below takes the shared lock, which keeps
    // writers out until the rollback.
    run(connection, QStringLiteral("BEGIN"));
    try {
        // Reads the header, the shared lock taken: nothing of the schema.
        run(connection, QStringLiteral("PRAGMA main.schema_version"));
    } catch (...) {
        // Ends the BEGIN, so a hold that failed leaves the connection outside any transaction.
        QSqlQuery(connection).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

ReadHold::~ReadHold()
{
    if (m_connection.isOpen())
        QSqlQuery(m_connection).exec(QStringLiteral("ROLLBACK")); // nothing was written
}

EngineFilePages::EngineFilePages(QSqlDatabase &connection)
{
    sqlite3 *engine = engineOf(connection);
    // The engine's own open file of the main database, so bytes are read as the engine sees them,
    // with no second file handle.
    if (sqlite3_file_control(engine, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
        !m_file->pMethods)
        throw DbError("the database file is not open");
    sqlite3_int64 size = 0;
    if (m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK)
        throw DbError("the database file cannot be read");
    m_size = size;
    // The page size stays 0 when the header is not a plain one, and page() then returns null for
    // every number.
    if (const std::optional<FileHeader> header = plainHeader())
        m_pageSize = header->pageSize;
}

bool EngineFilePages::read(qint64 offset, char *into, qint64 length) const
{
    // Written as length > m_size - offset so that no sum can overflow; xRead counts its length in
    // an int.
    if (offset < 0 || length < 0 || length > m_size - offset || length > INT_MAX)
        return false;
    return length == 0 || m_file->pMethods->xRead(m_file, into, int(length), offset) == SQLITE_OK;
}

QByteArray EngineFilePages::whole() const
{
    QByteArray bytes;
    try {
        bytes.resize(m_size);
    } catch (const std::bad_alloc &) {
        throw DbError("the database file is larger than the memory free");
    }
    // In parts: one read is limited to what an int counts.
    constexpr qint64 kPart = qint64(1) << 30;
    // For a 3 GiB file the parts start at 0, 1 and 2 GiB, each 1 GiB long.
    for (qint64 done = 0; done < m_size; done += kPart)
        if (!read(done, bytes.data() + done, std::min(kPart, m_size - done)))
            throw DbError("the database file cannot be read");
    return bytes;
}

std::optional<FileHeader> EngineFilePages::plainHeader() const
{
    char first[100];
    if (!read(0, first, sizeof first))
        return std::nullopt;
    return plainFileHeader(QByteArrayView(first, sizeof first), m_size);
}

const uchar *EngineFilePages::page(quint32 number)
{
    if (m_pageSize == 0 || number == 0)
        return nullptr;
    // Pages are numbered from 1: page 3 of 4096 bytes starts at offset 8192. Each page is read
    // once and then kept.
    std::unique_ptr<uchar[]> &kept = m_pages[number];
    if (!kept) {
        auto bytes = std::make_unique<uchar[]>(m_pageSize);
        if (!read(qint64(number - 1) * m_pageSize, reinterpret_cast<char *>(bytes.get()), m_pageSize)) {
            // Removes the empty entry the lookup made, so a later call tries the read again.
            m_pages.erase(number);
            return nullptr;
        }
        kept = std::move(bytes);
    }
    return kept.get();
}

std::optional<std::vector<SchemaEntry>> schemaFromPages(QSqlDatabase &connection)
{
    if (!sqlite3_get_autocommit(engineOf(connection)))
        return std::nullopt; // see ReadHold
    // A file locked or unreadable fails here as the engine's own read would.
    ReadHold hold(connection);
    std::optional<EngineFilePages> file;
    try {
        file.emplace(connection);
    } catch (const DbError &) {
        return std::nullopt; // no file beneath: a database in memory
    }
    const std::optional<FileHeader> header = file->plainHeader();
    if (!header)
        return std::nullopt;
    // The pages the reader gets stay valid while file lives, which is until this function returns.
    PageReader reader(*header, [&file](quint32 number) { return file->page(number); });
    try {
        return reader.schema();
    } catch (const PageDamage &) {
        return std::nullopt;
    }
}

} // namespace db
