#include "db/recordset.h"
#include "db/database.h"

#include <QSqlQuery>

namespace db {

Recordset::Recordset(Database &db, QString table) : m_db(db), m_table(std::move(table))
{
    bool hasOrderColumn = false;
    QSqlQuery info = m_db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(m_table)));
    while (info.next()) {
        const QString name = info.value(1).toString();
        if (name == kOrderColumn)
            hasOrderColumn = true;
        else
            m_columns << name;
    }
    if (m_columns.isEmpty())
        throw DbError("no such table");
    // Tables made elsewhere have no order column; their rowid is the nearest thing.
    m_keyColumn = hasOrderColumn ? quoteIdentifier(kOrderColumn) : QStringLiteral("rowid");

    QStringList selected;
    for (const QString &column : m_columns)
        selected << quoteIdentifier(column);
    QSqlQuery rows = m_db.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                   .arg(m_keyColumn, selected.join(", "), quoteIdentifier(m_table)));
    while (rows.next()) {
        Row row;
        row.key = rows.value(0).toLongLong();
        for (int i = 0; i < m_columns.size(); ++i)
            row.values << rows.value(i + 1);
        m_rows.push_back(std::move(row));
    }
}

void Recordset::moveFirst()
{
    m_position = 0;
    m_afterDelete = false;
}

void Recordset::moveNext()
{
    if (m_afterDelete)
        m_afterDelete = false;
    else if (m_position < m_rows.size())
        ++m_position;
}

bool Recordset::eof() const { return m_position >= m_rows.size(); }

const Recordset::Row &Recordset::current() const
{
    if (eof() || m_afterDelete)
        throw DbError("no current row");
    return m_rows[m_position];
}

void Recordset::requireColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        throw DbError("no such column");
}

QVariant Recordset::value(int column) const
{
    requireColumn(column);
    return current().values[column];
}

void Recordset::addNew()
{
    m_pending = Pending::Adding;
    m_buffer = QVariantList(m_columns.size());
}

void Recordset::edit()
{
    m_buffer = current().values;
    m_pending = Pending::Editing;
}

void Recordset::setValue(int column, const QVariant &value)
{
    requireColumn(column);
    if (m_pending == Pending::None)
        throw DbError("set a value without add new or edit");
    m_buffer[column] = value.isNull() ? QVariant() : QVariant(value.toString());
}

void Recordset::update()
{
    QStringList columns;
    for (const QString &column : m_columns)
        columns << quoteIdentifier(column);
    const Pending pending = std::exchange(m_pending, Pending::None);
    if (pending == Pending::Adding) {
        QStringList marks;
        for (int i = 0; i < m_columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery query = m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteIdentifier(m_table), columns.join(", "),
                                             marks.join(", ")),
                                    m_buffer);
        m_rows.push_back({query.lastInsertId().toLongLong(), m_buffer});
    } else if (pending == Pending::Editing) {
        const Row &row = current();
        QStringList assignments;
        for (const QString &column : columns)
            assignments << column + QStringLiteral(" = ?");
        QVariantList bindings = m_buffer;
        bindings << row.key;
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(quoteIdentifier(m_table), assignments.join(", "), m_keyColumn),
                  bindings);
        m_rows[m_position].values = m_buffer;
    } else {
        throw DbError("update without add new or edit");
    }
}

void Recordset::deleteCurrent()
{
    const Row &row = current();
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdentifier(m_table), m_keyColumn),
              {row.key});
    m_rows.erase(m_rows.begin() + qsizetype(m_position));
    m_afterDelete = true;
}

} // namespace db
