#include "db/schema.h"
#include "db/enginefile.h"
#include "db/sql.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonDocument>

namespace db {

namespace {

QString valueColumns()
{
    QStringList columns;
    for (int position = 0; position < kMaxColumns; ++position)
        columns << QStringLiteral("v%1 TEXT").arg(position);
    return columns.join(QStringLiteral(", "));
}

bool onServer(const QSqlDatabase &connection) { return connection.driverName() == QLatin1String("QPSQL"); }

// The statements as the engine keeps them, which is how an opened file is checked.
// A server has no WITHOUT ROWID: its table is a heap with the key's index.
QStringList tableStatements(bool server)
{
    return {
        QStringLiteral("CREATE TABLE tarvix_schema (version INTEGER NOT NULL)"),
        // id is the order of creation, 1, 2, 3 ... without gaps: nothing is ever dropped.
        QStringLiteral("CREATE TABLE tarvix_tables (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "name_key TEXT NOT NULL UNIQUE, columns TEXT NOT NULL, index_name TEXT, "
                       "index_column TEXT)"),
        // seq is the order of addition within one table.
        QStringLiteral("CREATE TABLE tarvix_rows (table_id INTEGER NOT NULL REFERENCES tarvix_tables (id), "
                       "seq INTEGER NOT NULL, %1, PRIMARY KEY (table_id, seq))%2")
            .arg(valueColumns(), server ? QString() : QStringLiteral(" WITHOUT ROWID")),
    };
}

// The columns each schema table has on a server, in order.
QList<QStringList> serverColumns()
{
    QStringList values;
    for (int position = 0; position < kMaxColumns; ++position)
        values << QStringLiteral("v%1").arg(position);
    return {{QStringLiteral("version")},
            {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("name_key"), QStringLiteral("columns"),
             QStringLiteral("index_name"), QStringLiteral("index_column")},
            QStringList{QStringLiteral("table_id"), QStringLiteral("seq")} + values};
}

// The tables of the connection's own schema, each with the statement that made
// it (a file) or its column names joined (a server).
QHash<QString, QString> tablesOf(QSqlDatabase &connection)
{
    QHash<QString, QString> tables;
    if (onServer(connection)) {
        QSqlQuery query = run(connection, QStringLiteral("SELECT c.table_name, c.column_name FROM information_schema.columns c "
                                                         "JOIN information_schema.tables t ON t.table_schema = c.table_schema "
                                                         "AND t.table_name = c.table_name WHERE c.table_schema = current_schema() "
                                                         "ORDER BY c.table_name, c.ordinal_position"));
        while (query.next()) {
            QString &columns = tables[query.value(0).toString()];
            columns += (columns.isEmpty() ? QString() : QStringLiteral(",")) + query.value(1).toString();
        }
        // A table with no column at all still counts.
        QSqlQuery bare = run(connection, QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                        "WHERE table_schema = current_schema()"));
        while (bare.next())
            tables.insert(bare.value(0).toString(), tables.value(bare.value(0).toString()));
        return tables;
    }
    // The earlier layout's schema, tens of thousands of objects, costs the
    // engine seconds to load; its pages give the same names at once. The
    // current layout's is small: the engine reads it, and says whether every
    // statement in it holds.
    if (const std::optional<std::vector<SchemaEntry>> entries = schemaFromPages(connection)) {
        for (const SchemaEntry &entry : *entries)
            if (entry.type == QLatin1String("table") && !entry.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                tables.insert(entry.name, entry.sql);
        if (!tables.isEmpty() && !tables.contains(QStringLiteral("tarvix_schema")))
            return tables;
        tables.clear();
    }
    // A file that is not a database, or whose first page is damaged, fails here.
    QSqlQuery query = run(connection, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (!name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            tables.insert(name, query.value(1).toString());
    }
    return tables;
}

} // namespace

bool hasSchemaTables(QSqlDatabase &connection) { return tablesOf(connection).contains(QStringLiteral("tarvix_schema")); }

QStringList schemaStatements(const QSqlDatabase &connection)
{
    QStringList statements = tableStatements(onServer(connection));
    statements << QStringLiteral("INSERT INTO tarvix_schema (version) VALUES (%1)").arg(kSchemaVersion);
    if (onServer(connection))
        statements << changeCounterStatements();
    return statements;
}

QStringList changeCounterStatements()
{
    return {
        QStringLiteral("CREATE TABLE tarvix_changes (total BIGINT NOT NULL, last_xact BIGINT)"),
        QStringLiteral("INSERT INTO tarvix_changes (total) VALUES (0)"),
        // Once per transaction: a second move in the same one would add a row
        // version that cannot be pruned before the commit, and a long copy
        // would slow down on them.
        QStringLiteral("CREATE FUNCTION tarvix_count_change() RETURNS trigger LANGUAGE plpgsql AS "
                       "'BEGIN UPDATE tarvix_changes SET total = total + 1, last_xact = txid_current() "
                       "WHERE last_xact IS DISTINCT FROM txid_current(); RETURN NULL; END'"),
        // Fired by every statement, even one that changed no row, so a writer
        // knows its own moves: one per transaction that wrote.
        QStringLiteral("CREATE TRIGGER tarvix_rows_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                       "ON tarvix_rows FOR EACH STATEMENT EXECUTE FUNCTION tarvix_count_change()"),
    };
}

bool hasChangeCounter(QSqlDatabase &connection)
{
    return tablesOf(connection).contains(QStringLiteral("tarvix_changes"));
}

qint64 changeCount(QSqlDatabase &connection)
{
    QSqlQuery count = run(connection, QStringLiteral("SELECT total FROM tarvix_changes"));
    if (!count.next())
        return -1;
    const qint64 now = count.value(0).toLongLong();
    return count.next() ? -1 : now;
}

const QStringList &schemaTables()
{
    static const QStringList names{QStringLiteral("tarvix_schema"), QStringLiteral("tarvix_tables"),
                                   QStringLiteral("tarvix_rows")};
    return names;
}

QStringList schemaStatements()
{
    QStringList statements = tableStatements(false);
    statements << QStringLiteral("INSERT INTO tarvix_schema (version) VALUES (%1)").arg(kSchemaVersion);
    return statements;
}

QString encodeColumns(const QStringList &columns)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(columns)).toJson(QJsonDocument::Compact));
}

QStringList decodeColumns(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QStringList columns;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            throw DbError("a table's column list is damaged");
        columns << value.toString();
    }
    if (columns.isEmpty() || columns.size() > kMaxColumns)
        throw DbError("a table's column list is damaged");
    return columns;
}

qint64 addTableEntry(QSqlDatabase &connection, const QString &name, const QStringList &columns,
                     const QString &indexName, const QString &indexColumn)
{
    QSqlQuery last = run(connection, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM tarvix_tables"));
    last.next();
    const qint64 id = last.value(0).toLongLong() + 1;
    const QVariant noIndex;
    run(connection,
        QStringLiteral("INSERT INTO tarvix_tables (id, name, name_key, columns, index_name, index_column) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {id, name, nameKey(name), encodeColumns(columns), indexName.isEmpty() ? noIndex : QVariant(indexName),
         indexName.isEmpty() ? noIndex : QVariant(indexColumn)});
    return id;
}

QString insertRowStatement(int count, int rows)
{
    QStringList columns;
    QStringList marks;
    for (int position = 0; position < count; ++position) {
        columns << QStringLiteral(", v%1").arg(position);
        marks << QStringLiteral(", ?");
    }
    const QString group = QStringLiteral("(?, ?%1)").arg(marks.join(QString()));
    QStringList groups;
    for (int row = 0; row < rows; ++row)
        groups << group;
    return QStringLiteral("INSERT INTO tarvix_rows (table_id, seq%1) VALUES %2")
        .arg(columns.join(QString()), groups.join(QStringLiteral(", ")));
}

QString nameKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

Layout detectLayout(QSqlDatabase &connection)
{
    const bool server = onServer(connection);
    const QHash<QString, QString> statements = tablesOf(connection);
    if (statements.isEmpty())
        return Layout::Empty;
    if (!statements.contains(QStringLiteral("tarvix_schema"))) {
        // A server database holding other tables is someone else's: never written.
        if (server || !statements.contains(QStringLiteral("Main")))
            throw DbError("no building database");
        return Layout::Earlier;
    }

    int version = 0;
    {
        QSqlQuery query = run(connection, QStringLiteral("SELECT version FROM tarvix_schema"));
        if (!query.next())
            throw DbError("the schema version is missing");
        version = query.value(0).toInt();
        if (query.next())
            throw DbError("the schema version is given twice");
    }
    if (version > kSchemaVersion)
        throw FileRefused(QStringLiteral("This database was made by a newer version of the program "
                                         "(layout %1; this version knows layout %2). It was left unchanged.")
                              .arg(version)
                              .arg(kSchemaVersion));
    if (version != kSchemaVersion)
        throw DbError("unknown schema version");
    const QStringList expected = tableStatements(false);
    const QList<QStringList> expectedColumns = serverColumns();
    for (int i = 0; i < expected.size(); ++i) {
        const QString &name = schemaTables()[i];
        const bool asMade = server ? statements.value(name) == expectedColumns[i].join(QLatin1Char(','))
                                   : statements.value(name).simplified() == expected[i];
        if (!asMade)
            throw DbError("a table of the schema is missing or not as made");
    }
    return Layout::Current;
}

} // namespace db
