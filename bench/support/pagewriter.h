#pragma once
// An SQLite file written page by page, for the fixture of the earlier layout:
// the engine makes 60,000 tables and indexes in time that grows with the
// square of their number (each CREATE reads the whole schema table again),
// ten minutes of processor time at 10,000 buildings. Here every table and
// index is a B-tree laid down whole, sorted, in one pass. Tables of text
// and NULL values with an INTEGER PRIMARY KEY as their rowid, and indexes on
// one text column, are all the layout needs, and all this writes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace bench {

class PageWriter {
public:
    // `pageSize`: a power of two from 512 to 65,536.
    explicit PageWriter(int pageSize);

    // A table whose first column is the rowid's alias (stored as NULL), its
    // rows numbered 1, 2, 3 ... in order; each row holds the values of the
    // columns after that one, kept as text or NULL. Returns its root page.
    quint32 table(const QList<QVariantList> &rows);
    // An index on the value at `column` of each row (0: the first after the
    // rowid's alias), ordered as the engine orders text, then by rowid.
    quint32 index(const QList<QVariantList> &rows, int column);
    // An entry of the schema table, in the order given.
    void schemaEntry(const QString &type, const QString &name, const QString &table, quint32 root, const QString &sql);

    // The whole file: the schema table on page 1, then every page written.
    QByteArray file();

private:
    struct Cell {
        QByteArray bytes;    // as it goes on a page
        QByteArray payload;  // an index cell's key, for the level above
        qint64 rowid = 0;    // a table cell's key
    };
    quint32 tree(std::vector<Cell> cells, bool isIndex, bool onFirstPage);
    quint32 place(quint8 type, const std::vector<Cell> &cells, qint64 rightChild, quint32 at);
    int capacity(bool interior, bool onFirstPage) const;

    int m_pageSize;
    std::vector<QByteArray> m_pages; // page n at n - 1; page 1 written last
    std::vector<Cell> m_schema;
};

} // namespace bench
