#pragma once
// Reads a database file's tables straight from its pages, without the
// engine. The engine this program runs on keeps the names of a schema in a
// table of 64 slots: with the earlier layout's 60,000 objects every name it
// looks up costs a walk past hundreds of others, and merely loading the
// schema takes seconds. The upgrade reads the old file here instead, where
// a table is found by its first page.
//
// Only a plain file is read: UTF-8 text, a rollback journal. Everything read
// is checked against the file's bounds; a page that does not hold what it
// should (a damaged file, or one that is not a database) raises PageDamage,
// never a crash, a loop or a read past the end.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {

class PageDamage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value of a row as the file holds it; text and blobs point into the
// page or into the reader's buffer, valid until the next row.
struct StoredValue {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes;
};

// The file's first hundred bytes, as far as reading goes.
struct FileHeader {
    quint32 pageSize = 0;
    quint32 usableSize = 0; // the page less the bytes reserved at its end
    quint32 pageCount = 0;  // as the header says; the file's own size is checked by the reader
};
// The header of a plain file, or nothing: not a database, a write-ahead log
// (pages newer than the file's may sit in it), text other than UTF-8.
std::optional<FileHeader> plainFileHeader(QByteArrayView first100, qint64 fileSize);

// An entry of the schema table: what an object is, its name, its table, its
// first page and the statement that made it.
struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    quint32 rootPage = 0;
    QString sql;
};

class PageReader {
public:
    // `page(n)` gives page n (from 1), header.pageSize bytes, valid for the
    // reader's life; nullptr when the file has no such page.
    using PageSource = std::function<const uchar *(quint32)>;
    PageReader(const FileHeader &header, PageSource page);

    // Every row of the table whose first page is `root`, in rowid order.
    using RowVisit = std::function<void(qint64 rowid, const std::vector<StoredValue> &values)>;
    void eachRow(quint32 root, const RowVisit &visit);
    // How many entries the index whose first page is `root` holds: a count
    // taken from a tree of its own, beside the table's.
    qint64 indexEntries(quint32 root);
    std::vector<SchemaEntry> schema();

private:
    struct Cell;
    const uchar *pageAt(quint32 number);
    void walk(quint32 number, int depth, bool table, const std::function<void(const Cell &)> &leafCell,
              qint64 &interiorEntries);
    QByteArrayView payload(const uchar *page, quint32 offset, quint64 size, bool table);
    void decode(QByteArrayView record, std::vector<StoredValue> &values);

    FileHeader m_header;
    PageSource m_page;
    // The walk each page was last met in: a page met twice in one walk is a
    // loop a damaged file would otherwise run forever.
    std::vector<quint32> m_metIn;
    quint32 m_walk = 0;
    QByteArray m_spill; // a record longer than its page, put together
    std::vector<StoredValue> m_values;
};

} // namespace db
