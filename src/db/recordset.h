#pragma once
// A table-type record set: the rows of one logical table in their order of
// addition, columns addressed by position.
// Rows are read once at open; edits, additions and deletes are written through
// at once, so a record set opened later sees them.
#include "db/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

class Recordset {
public:
    int columnCount() const { return int(m_columns.size()); }
    QStringList columnNames() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }

    // Opens positioned on the first row.
    void moveFirst();
    void moveNext(); // past the last row sets end-of-file
    bool eof() const;

    // The current row's column; an unset column is a null QVariant. Throws
    // at end-of-file or for a column that does not exist.
    QVariant value(int column) const;
    QString text(int column) const { return value(column).toString(); }

    // addNew or edit, then setValue, then update; throws on failure. An edit
    // or delete of a row that no longer holds what this record set read (another
    // user changed or removed it) writes nothing and throws RowChanged.
    void addNew();
    void edit();
    void setValue(int column, const QVariant &value);
    void update();
    // Adds rows after every row there is, as addNew, setValue and update would
    // one by one (a row shorter than the table is null at its end), in one
    // block and a few statements: a new building's defaults, an import.
    void appendRows(const QList<QVariantList> &rows);

    // Removes the current row; moveNext then reaches the row that followed it.
    void deleteCurrent();

private:
    friend class Database;
    Recordset(Database &db, qint64 tableId, QStringList columns);

    using Row = StoredRow;
    enum class Pending { None, Adding, Editing };

    const Row &current() const;
    void requireColumn(int column) const;
    static QVariant stored(const QVariant &value);
    // The greatest seq of the table, once this program may add after it.
    qint64 lastSeqForAdding();
    void written();
    QString unchanged(qsizetype count) const; // the row's values as read, as a condition
    [[noreturn]] void changedElsewhere();

    Database &m_db;
    qint64 m_tableId = 0;
    QStringList m_columns;
    StoredRows m_rows;
    quint64 m_generation = 0; // of the rows the database keeps that m_rows began as
    qsizetype m_position = 0;
    bool m_afterDelete = false;
    Pending m_pending = Pending::None;
    QVariantList m_buffer;
};

} // namespace db
