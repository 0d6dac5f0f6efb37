/*
 * Writes an SQLite database file directly as bytes. table, index and schemaEntry turn rows into
 * cells (a record of serial types and values, prefixed with varints); tree packs the sorted cells
 * into full leaf pages and then builds levels of interior pages up to one root; place lays out
 * each page and appends it to m_pages. Page 1 is reserved by the constructor and only filled by
 * file, which builds the schema table there and then writes the 100-byte file header. Every table
 * and index therefore comes before file, which also records the page count.
 */
#include "support/pagewriter.h"

#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// The engine's big-endian varint: 7 bits a byte with the high bit meaning "more follows". For 300,
// the loop yields 0xac then 0x82, the first loses its high bit, and the reversal gives 0x82 0x2c,
// that is (2 << 7) | 44.
QByteArray varint(quint64 value)
{
    // Above 56 bits the form is always nine bytes: eight bytes of 7 bits each, then a last byte
    // carrying a full 8 bits.
    if (value > 0x00ffffffffffffffULL) {
        QByteArray bytes(9, 0);
        bytes[8] = char(value & 0xff);
        value >>= 8;
        for (int i = 7; i >= 0; --i, value >>= 7)
            bytes[i] = char((value & 0x7f) | 0x80);
        return bytes;
    }
    QByteArray reversed;
    do {
        reversed += char((value & 0x7f) | 0x80);
        value >>= 7;
    } while (value);
    reversed[0] = char(reversed[0] & 0x7f);
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// The engine's record: a header of serial types, then the values.
QByteArray record(const QVariantList &values)
{
    QByteArray types;
    QByteArray body;
    for (const QVariant &value : values) {
        if (value.isNull()) {
            types += varint(0);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
                   value.typeId() == QMetaType::UInt) {
            const qint64 number = value.toLongLong();
            int size = 8;
            int type = 6;
            // Picks the smallest signed width that holds the number; the serial types 1 to 5 are
            // 1, 2, 3, 4 and 6 bytes, and 6 is 8 bytes. For 200 the 1-byte range is -128..127, so
            // serial 2 with two bytes.
            for (const auto &[bytes, serial] : {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}}) {
                const qint64 limit = qint64(1) << (8 * bytes - 1);
                if (number >= -limit && number < limit) {
                    size = bytes;
                    type = serial;
                    break;
                }
            }
            types += varint(quint64(type));
            for (int i = size - 1; i >= 0; --i)
                body += char((quint64(number) >> (8 * i)) & 0xff);
        } else {
            // Any other variant type is stored as its text; the serial type is 13 + 2 × its UTF-8
            // length.
            const QByteArray text = value.toString().toUtf8();
            types += varint(quint64(13 + 2 * text.size()));
            body += text;
        }
    }
    // The header size counts its own varint, so it grows until it agrees: with 127 type bytes, 128
    // needs a 2-byte varint, and 129 does.
    qsizetype headerSize = types.size() + 1;
    while (varint(quint64(headerSize)).size() + types.size() != headerSize)
        ++headerSize;
    return varint(quint64(headerSize)) + types + body;
}

void put16(QByteArray &page, int at, quint32 value)
{
    page[at] = char((value >> 8) & 0xff);
    page[at + 1] = char(value & 0xff);
}

void put32(QByteArray &page, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        page[at + i] = char((value >> (8 * (3 - i))) & 0xff);
}

QByteArray child(quint32 page)
{
    QByteArray bytes(4, 0);
    put32(bytes, 0, page);
    return bytes;
}

constexpr quint8 kTableLeaf = 0x0d;
constexpr quint8 kTableInterior = 0x05;
constexpr quint8 kIndexLeaf = 0x0a;
constexpr quint8 kIndexInterior = 0x02;

} // namespace

PageWriter::PageWriter(int pageSize) : m_pageSize(pageSize), m_pages(1) {}

int PageWriter::capacity(bool interior, bool onFirstPage) const
{
    // Usable bytes for cells and their pointers: minus the file header on page 1 and minus the
    // page header, 12 bytes with a right-child pointer, 8 without.
    return m_pageSize - (onFirstPage ? 100 : 0) - (interior ? 12 : 8);
}

quint32 PageWriter::place(quint8 type, const std::vector<Cell> &cells, qint64 rightChild, quint32 at)
{
    // Cells are packed from the page's end downwards, with their 2-byte pointers growing up from
    // the header; the two areas must not meet.
    QByteArray page(m_pageSize, 0);
    const int header = at == 1 ? 100 : 0;
    const bool interior = type == kTableInterior || type == kIndexInterior;
    page[header] = char(type);
    put16(page, header + 3, quint32(cells.size()));
    int content = m_pageSize;
    int pointer = header + (interior ? 12 : 8);
    for (const Cell &cell : cells) {
        content -= int(cell.bytes.size());
        if (content < pointer + 2)
            throw std::logic_error("cells overflow their page");
        std::copy(cell.bytes.begin(), cell.bytes.end(), page.begin() + content);
        put16(page, pointer, quint32(content));
        pointer += 2;
    }
    // The content-start field is 16 bits, so a page's start of 65536 (an empty 64 KiB page) is
    // written as 0.
    put16(page, header + 5, content == 65536 ? 0 : quint32(content));
    if (interior)
        put32(page, header + 8, quint32(rightChild));
    // Page 1 was reserved by the constructor; every other page is appended, and its number is its
    // 1-based position.
    if (at == 1) {
        m_pages[0] = page;
        return 1;
    }
    m_pages.push_back(page);
    return quint32(m_pages.size());
}

// Laid down bottom-up: full leaves, then a level of interior pages over
// them, until one page holds the root. In an index every key is kept once:
// the last of a full page goes up as the separator to the page after it.
quint32 PageWriter::tree(std::vector<Cell> cells, bool isIndex, bool onFirstPage)
{
    // Each cell costs its bytes plus its 2-byte pointer.
    const auto size = [](const std::vector<Cell> &some, size_t from, size_t to) {
        qsizetype total = 0;
        for (size_t i = from; i < to; ++i)
            total += some[i].bytes.size() + 2;
        return total;
    };
    const quint8 leaf = isIndex ? kIndexLeaf : kTableLeaf;
    const quint8 interior = isIndex ? kIndexInterior : kTableInterior;
    if (size(cells, 0, cells.size()) <= capacity(false, onFirstPage))
        return place(leaf, cells, 0, onFirstPage ? 1 : 0);

    // A node of the level being built: its page, its key for the level above.
    struct Node {
        quint32 page = 0;
        Cell key;
    };
    std::vector<Node> nodes;
    std::vector<Cell> separators; // index: between nodes[i] and nodes[i + 1]
    {
        std::vector<Cell> page;
        qsizetype used = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            // A full leaf is closed before cells[i]. A table's leaf is keyed by its largest rowid;
            // an index leaf gives up its last key to become the separator to the next leaf.
            if (used + cells[i].bytes.size() + 2 > capacity(false, false)) {
                Cell last;
                if (isIndex) {
                    last = page.back();
                    page.pop_back();
                }
                nodes.push_back({place(leaf, page, 0, 0), isIndex ? Cell{} : page.back()});
                if (isIndex)
                    separators.push_back(last);
                page.clear();
                used = 0;
            }
            page.push_back(cells[i]);
            used += cells[i].bytes.size() + 2;
        }
        nodes.push_back({place(leaf, page, 0, 0), isIndex ? Cell{} : page.back()});
    }
    // A table interior cell is the left child's page and its largest rowid. An index cell is the
    // child's page plus the separator's full payload.
    const auto interiorCell = [&](const Node &node, size_t position) {
        Cell cell;
        if (isIndex) {
            const Cell &separator = separators[position];
            cell.payload = separator.payload;
            cell.bytes = child(node.page) + varint(quint64(separator.payload.size())) + separator.payload;
        } else {
            cell.rowid = node.key.rowid;
            cell.bytes = child(node.page) + varint(quint64(node.key.rowid));
        }
        return cell;
    };
    for (;;) {
        std::vector<Cell> all;
        // The last node has no cell: it becomes the page's right child.
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
            all.push_back(interiorCell(nodes[i], i));
        if (size(all, 0, all.size()) <= capacity(true, onFirstPage))
            return place(interior, all, nodes.back().page, onFirstPage ? 1 : 0);
        std::vector<Node> above;
        std::vector<Cell> aboveSeparators;
        size_t first = 0;
        while (first < nodes.size()) {
            // Cells for nodes[first .. end - 1], nodes[end] on the right.
            size_t end = first;
            qsizetype used = 0;
            while (end + 1 < nodes.size() && used + all[end].bytes.size() + 2 <= capacity(true, false)) {
                used += all[end].bytes.size() + 2;
                ++end;
            }
            // The last page would hold no cell: it takes one from this one.
            if (end + 1 < nodes.size() && end + 2 >= nodes.size() && end > first + 1)
                --end;
            const std::vector<Cell> page(all.begin() + qsizetype(first), all.begin() + qsizetype(end));
            // The page's right child is nodes[end], whose key represents the whole page one level
            // up.
            above.push_back({place(interior, page, nodes[end].page, 0), nodes[end].key});
            // separators[end] lies between this page's right child and the next page's first
            // child, so it separates the two new pages.
            if (isIndex && end + 1 < nodes.size())
                aboveSeparators.push_back(separators[end]);
            first = end + 1;
        }
        nodes = std::move(above);
        separators = std::move(aboveSeparators);
    }
}

quint32 PageWriter::table(const QList<QVariantList> &rows)
{
    std::vector<Cell> cells;
    qint64 rowid = 0;
    // The engine's largest local payload on a table leaf; no overflow pages are written, so longer
    // rows are refused.
    const int maxLocal = m_pageSize - 35;
    for (const QVariantList &row : rows) {
        QVariantList values{QVariant()};
        for (const QVariant &value : row)
            values << (value.isNull() ? QVariant() : QVariant(value.toString())); // TEXT columns keep text
        const QByteArray payload = record(values);
        if (payload.size() > maxLocal)
            throw std::logic_error("a row too long for its page");
        Cell cell;
        cell.rowid = ++rowid;
        cell.bytes = varint(quint64(payload.size())) + varint(quint64(rowid)) + payload;
        cells.push_back(std::move(cell));
    }
    return tree(std::move(cells), false, false);
}

quint32 PageWriter::index(const QList<QVariantList> &rows, int column)
{
    struct Key {
        QVariant value;
        QByteArray text;
        qint64 rowid;
    };
    std::vector<Key> keys;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant value = rows[i].value(column);
        // Rowids follow the table's numbering, i + 1. QList::value gives a null variant past the
        // row's end, so a missing column is keyed as NULL.
        keys.push_back({value, value.isNull() ? QByteArray() : value.toString().toUtf8(), qint64(i) + 1});
    }
    // NULL first, then text byte by byte, then rowid: the engine's own order.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.value.isNull() != b.value.isNull())
            return a.value.isNull();
        if (const int order = a.text.compare(b.text); order != 0)
            return order < 0;
        return a.rowid < b.rowid;
    });
    // The engine's largest local payload in an index cell. For 4096-byte pages: 4084 × 64 / 255 =
    // 1025, minus 23, giving 1002.
    const int maxLocal = (m_pageSize - 12) * 64 / 255 - 23;
    std::vector<Cell> cells;
    for (const Key &key : keys) {
        Cell cell;
        // An index record is the key followed by the row's rowid.
        cell.payload = record({key.value.isNull() ? QVariant() : QVariant(key.value.toString()), key.rowid});
        if (cell.payload.size() > maxLocal)
            throw std::logic_error("an index key too long for its page");
        cell.bytes = varint(quint64(cell.payload.size())) + cell.payload;
        cells.push_back(std::move(cell));
    }
    return tree(std::move(cells), true, false);
}

void PageWriter::schemaEntry(const QString &type, const QString &name, const QString &table, quint32 root,
                             const QString &sql)
{
    // The five columns of the schema table, with the root as an integer.
    const QByteArray payload = record({type, name, table, qint64(root), sql});
    if (payload.size() > m_pageSize - 35)
        throw std::logic_error("a schema entry too long for its page");
    Cell cell;
    // Schema rowids run 1, 2, 3 in call order.
    cell.rowid = qint64(m_schema.size()) + 1;
    cell.bytes = varint(quint64(payload.size())) + varint(quint64(cell.rowid)) + payload;
    m_schema.push_back(std::move(cell));
}

QByteArray PageWriter::file()
{
    // With onFirstPage set, the root goes on page 1; if the schema needs several leaves, they are
    // appended as new pages.
    tree(m_schema, false, true);
    QByteArray &first = m_pages[0];
    // The 16-byte form includes the string's terminating NUL, which the format's magic includes.
    const QByteArray magic("SQLite format 3", 16);
    std::copy(magic.begin(), magic.end(), first.begin());
    // The 16-bit field cannot hold 65536, which the format writes as 1.
    put16(first, 16, m_pageSize == 65536 ? 1 : quint32(m_pageSize));
    first[18] = 1; // writes and reads: the rollback journal
    first[19] = 1;
    first[21] = 64; // payload fractions, fixed by the format
    first[22] = 32;
    first[23] = 32;
    put32(first, 24, 1);                           // change counter
    put32(first, 28, quint32(m_pages.size()));     // pages
    put32(first, 40, 1);                           // schema cookie
    put32(first, 44, 4);                           // schema format
    put32(first, 56, 1);                           // UTF-8
    put32(first, 92, 1);                           // the page count is current as of change 1
    put32(first, 96, 3040001);                     // the engine version that wrote it, as the engine records it
    QByteArray whole;
    whole.reserve(qsizetype(m_pages.size()) * m_pageSize);
    for (const QByteArray &page : m_pages)
        whole += page;
    return whole;
}

} // namespace bench
