#include "db/recordset.h"
#include "db/database.h"
#include "db/schema.h"

#include <QSqlQuery>

namespace db {

namespace {

QString valueList(int count, const QString &each)
{
    QStringList parts;
    for (int position = 0; position < count; ++position)
        parts << each.arg(position);
    return parts.join(QStringLiteral(", "));
}

} // namespace

Recordset::Recordset(Database &db, qint64 tableId, QStringList columns)
    : m_db(db), m_tableId(tableId), m_columns(std::move(columns))
{
    QSqlQuery rows = m_db.exec(QStringLiteral("SELECT seq, %1 FROM tarvix_rows WHERE table_id = ? ORDER BY seq")
                                   .arg(valueList(int(m_columns.size()), QStringLiteral("v%1"))),
                               {m_tableId});
    while (rows.next()) {
        Row row;
        row.seq = rows.value(0).toLongLong();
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
    const int count = int(m_columns.size());
    const Pending pending = std::exchange(m_pending, Pending::None);
    if (pending == Pending::Adding) {
        // After every row there is, including rows another record set added.
        QSqlQuery last = m_db.exec(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM tarvix_rows WHERE table_id = ?"),
                                   {m_tableId});
        last.next();
        const qint64 seq = last.value(0).toLongLong() + 1;
        QVariantList bindings{m_tableId, seq};
        bindings << m_buffer;
        m_db.exec(insertRowStatement(count), bindings);
        m_rows.push_back({seq, m_buffer});
    } else if (pending == Pending::Editing) {
        const Row &row = current();
        QVariantList bindings = m_buffer;
        bindings << m_tableId << row.seq;
        m_db.exec(QStringLiteral("UPDATE tarvix_rows SET %1 WHERE table_id = ? AND seq = ?")
                      .arg(valueList(count, QStringLiteral("v%1 = ?"))),
                  bindings);
        m_rows[m_position].values = m_buffer;
    } else {
        throw DbError("update without add new or edit");
    }
}

void Recordset::deleteCurrent()
{
    const Row &row = current();
    m_db.exec(QStringLiteral("DELETE FROM tarvix_rows WHERE table_id = ? AND seq = ?"), {m_tableId, row.seq});
    m_rows.erase(m_rows.begin() + qsizetype(m_position));
    m_afterDelete = true;
}

} // namespace db
