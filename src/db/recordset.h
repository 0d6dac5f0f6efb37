#pragma once
// A table-type record set: the rows of one logical table in their order of
// addition, columns addressed by position.
// Rows are read once at open; edits, additions and deletes are written through
// at once, so a record set opened later sees them.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {

class Database;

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

    // addNew or edit, then setValue, then update; throws on failure.
    void addNew();
    void edit();
    void setValue(int column, const QVariant &value);
    void update();

    // Removes the current row; moveNext then reaches the row that followed it.
    void deleteCurrent();

private:
    friend class Database;
    Recordset(Database &db, qint64 tableId, QStringList columns);

    struct Row {
        qint64 seq = 0;
        QVariantList values;
    };
    enum class Pending { None, Adding, Editing };

    const Row &current() const;
    void requireColumn(int column) const;

    Database &m_db;
    qint64 m_tableId = 0;
    QStringList m_columns;
    std::vector<Row> m_rows;
    size_t m_position = 0;
    bool m_afterDelete = false;
    Pending m_pending = Pending::None;
    QVariantList m_buffer;
};

} // namespace db
