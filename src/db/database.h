#pragma once
// The building database engine: logical tables (Main and each building's
// three) kept as rows of one fixed schema in an SQLite file (db/schema.h).
// One connection per file lives for the whole run, so every screen's repeated
// "open database" is cheap. All calls are made from the user-interface
// thread. Every failure throws DbError.
#include "ui/progress.h"
#include "db/sql.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace db {

struct TableInfo {
    QString name;
    bool system = false;
};

// A table of text columns with one index, as a building's tables are made.
struct TableDef {
    QString name;
    QStringList columns;
    QString indexName;   // empty: no index
    QString indexColumn;
};

class Recordset;

// One stored row of a logical table: its place in the order and its values.
struct StoredRow {
    qint64 seq = 0;
    QVariantList values;
};
using StoredRows = QList<StoredRow>;

// A logical table with every row, in order, as a copy moves it.
struct TableContents {
    TableDef definition;
    QList<QVariantList> rows;
};

class Database {
public:
    // An existing database file, or a server database named by its address
    // (db/serveraddress.h; an empty one is given the schema and Main first);
    // a missing file or one that is not a usable database throws. A file of the earlier layout is upgraded first, after
    // a copy of it is kept beside it (db/upgrade.h).
    static std::shared_ptr<Database> open(const QString &path);
    // A new database file with the schema and no logical table; throws when
    // the file already exists.
    static std::shared_ptr<Database> create(const QString &path);
    // Why a damaged file is refused, with its copy from before an upgrade
    // when one is beside it.
    static QString damagedMessage(const QString &path);
    // Drops every shared connection (tests, and before a file is replaced).
    static void closeAll();
    // A password the user typed for a server address, used by the next
    // connections to it: held in this process's memory only, never written.
    static void keepPassword(const QString &address, const QString &password);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const { return m_path; }
    bool onServer() const { return m_server; }
    // The role signed in to a server as; empty for a file.
    QString role() const { return m_role; }

    // The schema's own tables first, flagged as system tables, then the
    // logical tables in creation order. Read from the file on every call, so
    // a table another connection adds is seen at once.
    int tableCount();
    TableInfo tableAt(int position); // throws past the end
    // Where a walk from the first table that is not a system table would stop
    // on this exact (case-sensitive) name; empty when it would run off the end.
    std::optional<int> walkTo(const QString &name);

    // Refuses a blank name, no columns or more than the schema holds, an
    // index on a column it does not have, and a name that already names a
    // table in any case of A to Z.
    void createTable(const TableDef &def);
    // Inside a transaction: waits until no other program is adding a table
    // or a building, and keeps them waiting until this transaction ends. A
    // file's outermost transaction holds the write lock already.
    void lockForAdding();
    std::unique_ptr<Recordset> openRecordset(const QString &table);
    // Adds columns after a logical table's last (up to the schema's limit);
    // the rows it has hold nothing in them. Throws for a missing table or a
    // name it has already.
    void addColumns(const QString &table, const QStringList &columns);
    // The logical table of exactly this name as it was made; empty when none.
    std::optional<TableDef> definition(const QString &name);

    // Every logical table in order with its rows, read in two statements
    // however many tables there are (the source of a copy).
    std::vector<TableContents> contents();
    // Adds `tables` after the last logical table as createTable and
    // appendRows would, in one block and few statements of many rows each.
    // A table of the same name already there (the Main of a first use) gets
    // the rows after its own, cut to its columns. `progress` is told of the rows
    // written; when it asks to stop, nothing is added and Cancelled is thrown
    // with `cancelled` as its message.
    void appendTables(const std::vector<TableContents> &tables, const ui::Progress &progress,
                      const QString &cancelled);

    // Runs one statement with positional bindings; throws on failure. For the
    // engine's own statements (VACUUM, PRAGMA); rows kept are read again after it.
    QSqlQuery exec(const QString &sql, const QVariantList &bindings = {});

    // Nested all-or-nothing blocks (savepoints); used through Transaction.
    void beginSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();

private:
    friend class Recordset;
    Database(QString path, QString connectionName);
    QSqlQuery query(const QString &sql, const QVariantList &bindings = {});
    // The query's next row; false at its end. A step the engine could not
    // take (a damaged page) throws: it is never the end of a table.
    bool step(QSqlQuery &query);
    [[noreturn]] void failed(const QSqlError &error);
    void refuseWriteIfDamaged() const;
    // A statement prepared once and run many times (appendTables).
    QSqlQuery prepare(const QString &sql);
    void execPrepared(QSqlQuery &query, const QVariantList &bindings);
    // After the server connection broke: out of the way of the next open.
    void retire();
    static std::shared_ptr<Database> connect(const QString &path, bool mustExist);
    static std::shared_ptr<Database> connectServer(const QString &address);
    void openConnection();
    void moveEarlierNetworkTables();

    struct Entry {
        qint64 id = 0;
        QString name;
        QStringList columns;
    };
    // The logical table of exactly this name; empty when there is none.
    std::optional<Entry> find(const QString &name);

    // A table's rows are kept once read, shared with the record sets that
    // read them, until a write another record set or connection made could
    // have changed them: the building screen and its Apply open Main of
    // 10,000 rows again and again. Each keeping has a new generation number.
    struct KeptRows {
        quint64 generation = 0;
        StoredRows rows;
    };
    StoredRows rowsOf(qint64 tableId, int columns, quint64 &generation);
    // After a record set wrote: its `rows` are the table's when nothing else
    // wrote since its `generation`; returns its new generation (0: stale).
    quint64 wrote(qint64 tableId, quint64 generation, const StoredRows &rows);
    void forgetKeptRows();
    void followOtherConnections();
    // Runs a statement that adds, changes or deletes rows of a logical
    // table; on a server the first in a transaction moves the change count.
    QSqlQuery writeRows(const QString &sql, const QVariantList &bindings);

    QHash<qint64, KeptRows> m_kept;
    quint64 m_lastGeneration = 0;
    qint64 m_dataVersion = -1;
    // On a server: the change count the kept rows are current with (-1:
    // none), the moves of it this connection made since, and the depth of
    // the block in which the open transaction made its one move (0: none
    // yet); a rollback to that block or an outer one undoes the move.
    qint64 m_seenChanges = -1;
    qint64 m_ownChanges = 0;
    int m_movedAtDepth = 0;
    QString m_path;
    QString m_connectionName;
    QString m_role;
    QSqlDatabase m_db;
    bool m_hasSchema = false; // false only for a file with no table at all
    bool m_server = false;    // PostgreSQL rather than an SQLite file
    bool m_damaged = false;   // a read failed: no write goes into the file
    int m_savepointDepth = 0;
};

// All or nothing: rolled back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace db
