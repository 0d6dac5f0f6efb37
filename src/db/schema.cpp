#include "db/schema.h"
#include "db/sql.h"

#include <QJsonArray>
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

// The statements as the engine keeps them, which is how an opened file is checked.
QStringList tableStatements()
{
    return {
        QStringLiteral("CREATE TABLE tarvix_schema (version INTEGER NOT NULL)"),
        // id is the order of creation, 1, 2, 3 ... without gaps: nothing is ever dropped.
        QStringLiteral("CREATE TABLE tarvix_tables (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "name_key TEXT NOT NULL UNIQUE, columns TEXT NOT NULL, index_name TEXT, "
                       "index_column TEXT)"),
        // seq is the order of addition within one table.
        QStringLiteral("CREATE TABLE tarvix_rows (table_id INTEGER NOT NULL REFERENCES tarvix_tables (id), "
                       "seq INTEGER NOT NULL, %1, PRIMARY KEY (table_id, seq)) WITHOUT ROWID")
            .arg(valueColumns()),
    };
}

} // namespace

const QStringList &schemaTables()
{
    static const QStringList names{QStringLiteral("tarvix_schema"), QStringLiteral("tarvix_tables"),
                                   QStringLiteral("tarvix_rows")};
    return names;
}

QStringList schemaStatements()
{
    QStringList statements = tableStatements();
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

QString insertRowStatement(int count)
{
    QStringList columns;
    QStringList marks;
    for (int position = 0; position < count; ++position) {
        columns << QStringLiteral(", v%1").arg(position);
        marks << QStringLiteral(", ?");
    }
    return QStringLiteral("INSERT INTO tarvix_rows (table_id, seq%1) VALUES (?, ?%2)")
        .arg(columns.join(QString()), marks.join(QString()));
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
    QStringList tables;
    QHash<QString, QString> statements;
    {
        // A file that is not a database, or whose first page is damaged, fails here.
        QSqlQuery query = run(connection, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
        while (query.next()) {
            const QString name = query.value(0).toString();
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            tables << name;
            statements.insert(name, query.value(1).toString());
        }
    }
    if (tables.isEmpty())
        return Layout::Empty;
    if (!tables.contains(QStringLiteral("tarvix_schema"))) {
        if (!tables.contains(QStringLiteral("Main")))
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
    const QStringList expected = tableStatements();
    for (int i = 0; i < expected.size(); ++i) {
        const QString &name = schemaTables()[i];
        if (statements.value(name).simplified() != expected[i])
            throw DbError("a table of the schema is missing or not as made");
    }
    return Layout::Current;
}

} // namespace db
