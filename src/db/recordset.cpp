/*
 * Keeps one table's rows in memory, taken from Database::rowsOf, and writes each change straight
 * through Database::writeRows. After each write it hands the rows back through written(), carrying
 * m_generation from one call to the next. Edits and deletes must match every value as read,
 * besides table id and seq, so a row another program changed matches nothing and raises
 * RowChanged. New rows take seq values after the table's greatest.
 */
#include "db/recordset.h"
#include "db/database.h"
#include "db/schema.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

namespace db {

namespace {

// valueList(3, "v%1 = ?") gives "v0 = ?, v1 = ?, v2 = ?"; unchanged turns those commas into AND.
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
    m_rows = m_db.rowsOf(m_tableId, int(m_columns.size()), m_generation);
}

QString Recordset::unchanged(qsizetype count) const
{
    // Each value as this record set read it, NULL matching NULL.
    return valueList(int(count), m_db.onServer() ? QStringLiteral("v%1 IS NOT DISTINCT FROM ?")
                                                 : QStringLiteral("v%1 IS ?"))
        .replace(QStringLiteral(", "), QStringLiteral(" AND "));
}

void Recordset::changedElsewhere()
{
    m_db.forgetKeptRows();
    throw RowChanged();
}

void Recordset::written() { m_generation = m_db.wrote(m_tableId, m_generation, m_rows); }

void Recordset::moveFirst()
{
    m_position = 0;
    m_afterDelete = false;
}

void Recordset::moveNext()
{
    // After a delete, the following row has already slid into m_position, so the first moveNext
    // only clears the flag: of rows A, B and C with B deleted, position 1 now holds C.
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

// A null string is stored as NULL, so the rows kept in memory must hold it as null too.
QVariant Recordset::stored(const QVariant &value)
{
    // Every value that is kept is turned into text, so the integer 5 is stored as "5"; an empty
    // string stays text, and only a null one becomes NULL.
    const bool isNull = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull());
    return isNull ? QVariant() : QVariant(value.toString());
}

void Recordset::setValue(int column, const QVariant &value)
{
    requireColumn(column);
    if (m_pending == Pending::None)
        throw DbError("set a value without add new or edit");
    m_buffer[column] = stored(value);
}

// On a server the FOR UPDATE lock lasts until the enclosing transaction ends, which is why
// appendRows and update call this inside one there.
qint64 Recordset::lastSeqForAdding()
{
    // Another program adding to this table waits here until these rows are in.
    if (m_db.onServer())
        m_db.query(QStringLiteral("SELECT id FROM tarvix_tables WHERE id = ? FOR UPDATE"), {m_tableId});
    // After every row there is, including rows another record set added.
    QSqlQuery last = m_db.query(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM tarvix_rows WHERE table_id = ?"),
                               {m_tableId});
    m_db.step(last);
    return last.value(0).toLongLong();
}

void Recordset::appendRows(const QList<QVariantList> &rows)
{
    if (m_pending != Pending::None)
        throw DbError("rows appended during an add or edit");
    const int count = int(m_columns.size());
    // Every row is checked before anything is written, so a row that is too long adds none of
    // them.
    for (const QVariantList &row : rows)
        if (row.size() > count)
            throw DbError("a row has more values than the table has columns");
    if (rows.isEmpty())
        return;
    // Well inside either engine's limit on the values one statement binds.
    const int perStatement = std::max(1, 2000 / (count + 2));
    std::vector<Row> added;
    {
        Transaction transaction(m_db);
        qint64 seq = lastSeqForAdding();
        for (qsizetype first = 0; first < rows.size(); first += perStatement) {
            const int inThis = int(std::min<qsizetype>(perStatement, rows.size() - first));
            QVariantList bindings;
            for (int i = 0; i < inThis; ++i) {
                Row row{++seq, QVariantList(count)};
                const QVariantList &given = rows[first + i];
                for (int column = 0; column < given.size(); ++column)
                    row.values[column] = stored(given[column]);
                bindings << m_tableId << row.seq << row.values;
                added.push_back(std::move(row));
            }
            m_db.writeRows(insertRowStatement(count, inThis), bindings);
        }
        transaction.commit();
    }
    // m_rows gains the new rows only after the commit, so a throw part-way leaves this record set
    // as it was.
    for (Row &row : added)
        m_rows.push_back(std::move(row));
    written();
}

void Recordset::update()
{
    const int count = int(m_columns.size());
    // The pending state is cleared before writing, so after a failed update a new addNew or edit
    // is needed.
    const Pending pending = std::exchange(m_pending, Pending::None);
    if (pending == Pending::Adding) {
        std::optional<Transaction> transaction;
        if (m_db.onServer())
            transaction.emplace(m_db);
        const qint64 seq = lastSeqForAdding() + 1;
        QVariantList bindings{m_tableId, seq};
        bindings << m_buffer;
        m_db.writeRows(insertRowStatement(count), bindings);
        if (transaction)
            transaction->commit();
        m_rows.push_back({seq, m_buffer});
        written();
    } else if (pending == Pending::Editing) {
        const Row &row = current();
        QVariantList bindings = m_buffer;
        // The binding order follows the statement: the new values for SET, then the table id and
        // seq, then the values as read for the unchanged condition.
        bindings << m_tableId << row.seq << row.values;
        QSqlQuery edited =
            m_db.writeRows(QStringLiteral("UPDATE tarvix_rows SET %1 WHERE table_id = ? AND seq = ? AND %2")
                               .arg(valueList(count, QStringLiteral("v%1 = ?")), unchanged(count)),
                           bindings);
        if (edited.numRowsAffected() != 1)
            changedElsewhere();
        m_rows[m_position].values = m_buffer;
        written();
    } else {
        throw DbError("update without add new or edit");
    }
}

void Recordset::deleteCurrent()
{
    const Row &row = current();
    QVariantList bindings{m_tableId, row.seq};
    bindings << row.values;
    QSqlQuery deleted = m_db.writeRows(
        QStringLiteral("DELETE FROM tarvix_rows WHERE table_id = ? AND seq = ? AND %1").arg(unchanged(m_columns.size())),
        bindings);
    if (deleted.numRowsAffected() != 1)
        changedElsewhere();
    // The row is dropped only once exactly one row was deleted; m_afterDelete then keeps current()
    // throwing until moveNext.
    m_rows.remove(m_position);
    m_afterDelete = true;
    written();
}

} // namespace db
