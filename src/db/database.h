#pragma once
// The building database engine over SQLite. One connection per file lives for
// the whole run, so every screen's repeated "open database" is cheap. All calls
// are made from the user-interface thread. Every failure throws DbError.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The only way a name made from user text enters SQL: in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString &name);

// The hidden column that keeps each table's order of addition (survives VACUUM).
inline const QString kOrderColumn = QStringLiteral("__order");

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

class Database {
public:
    // An existing database file; a missing file or one that is not a database throws.
    static std::shared_ptr<Database> open(const QString &path);
    // A new, empty database file; throws when the file already exists.
    static std::shared_ptr<Database> create(const QString &path);
    // Drops every shared connection (tests, and before a file is replaced).
    static void closeAll();

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const { return m_path; }

    // Tables in creation order; system tables are flagged. The list is read
    // once and kept while the file's schema version stays the same, so a
    // table another program adds is still seen.
    int tableCount();
    TableInfo tableAt(int position); // throws past the end
    // Where a walk from the first table that is not a system table would stop
    // on this exact (case-sensitive) name; empty when it would run off the end.
    std::optional<int> walkTo(const QString &name);

    void createTable(const TableDef &def);
    std::unique_ptr<Recordset> openRecordset(const QString &table);

    // Runs one statement with positional bindings; throws on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &bindings = {});

    // Nested all-or-nothing blocks (savepoints); used through Transaction.
    void beginSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();

private:
    Database(QString path, QString connectionName);
    static std::shared_ptr<Database> connect(const QString &path, bool mustExist);
    struct TableList {
        int schemaVersion = 0;
        std::vector<TableInfo> tables;
        QHash<QString, int> positions;
        int firstUserTable = 0;
        void append(const QString &name);
    };
    int schemaVersion();
    const TableList &tables();

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::optional<TableList> m_tables;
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
