#pragma once
// The engine beneath Qt's driver, reached directly where going through the
// driver costs too much or cannot be done: a statement run 200,000 times,
// and a file read through the engine's own handle on it.
#include "db/pagereader.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_file;

namespace db {

// The engine's handle of a file connection; throws DbError for any other.
sqlite3 *engineOf(QSqlDatabase &connection);

// One statement, prepared once and run as often as asked.
class EngineStatement {
public:
    EngineStatement(sqlite3 *engine, const QString &sql);
    ~EngineStatement();
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    void bind(int position, qint64 value);
    void bindText(int position, QByteArrayView utf8);
    void bindNull(int position);
    // The next row: true while there is one; throws DbError on failure.
    bool step();
    // Runs a statement that returns no rows, and makes it ready to run again.
    void run();
    bool isNull(int column) const;
    bool isInteger(int column) const;
    qint64 integer(int column) const;
    QByteArrayView text(int column) const;

private:
    sqlite3 *m_engine;
    sqlite3_stmt *m_statement = nullptr;
};

// A read transaction on the connection's file for as long as this lives: no
// other program changes the file meanwhile, and a journal another one left
// behind has been played back before anything is read. Throws DbError when
// the connection is inside a transaction already.
class ReadHold {
public:
    explicit ReadHold(QSqlDatabase &connection);
    ~ReadHold();
    ReadHold(const ReadHold &) = delete;
    ReadHold &operator=(const ReadHold &) = delete;

private:
    QSqlDatabase &m_connection;
};

// The bytes of the connection's file as they are on the disk, read through
// the engine's own handle: a second handle of this program's, once closed,
// would drop every lock the engine holds on the file. Hold a ReadHold.
class EngineFilePages {
public:
    explicit EngineFilePages(QSqlDatabase &connection);
    qint64 size() const { return m_size; }
    // `length` bytes from `offset`; false when the file has fewer.
    bool read(qint64 offset, char *into, qint64 length) const;
    QByteArray whole() const;
    // The file's header when it is one PageReader reads.
    std::optional<FileHeader> plainHeader() const;
    // Page `number` read on first use and kept: a PageReader's source.
    const uchar *page(quint32 number);

private:
    sqlite3_file *m_file = nullptr;
    qint64 m_size = 0;
    quint32 m_pageSize = 0;
    std::unordered_map<quint32, std::unique_ptr<uchar[]>> m_pages;
};

// The schema of the connection's file read from its pages under a ReadHold;
// nothing when the connection is inside a transaction, the file is not a
// plain one or its schema pages are damaged (the engine's own read then
// says how). Throws DbError when the file cannot be read at all.
std::optional<std::vector<SchemaEntry>> schemaFromPages(QSqlDatabase &connection);

} // namespace db
