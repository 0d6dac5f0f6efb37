/*
 * Reads a database file's b-trees page by page from a caller's PageSource, and checks every offset
 * against the page's usable size. plainFileHeader decides from the first hundred bytes whether the
 * file can be read, and it fixes the sizes those checks use. A PageReader walks from a root
 * through interior pages to leaf cells, gathers payloads that spill onto overflow pages, and
 * decodes them into StoredValues for eachRow and schema. Every fetch goes through pageAt, which
 * marks each page with the current walk's number, so a page reached twice raises PageDamage.
 */
#include "db/pagereader.h"

#include <QString>

#include <bit>
#include <cstring>

namespace db {

namespace {

// The engine itself goes no deeper than this; a deeper tree is damage.
constexpr int kMaxDepth = 20;

enum PageType : uchar { InteriorIndex = 2, InteriorTable = 5, LeafIndex = 10, LeafTable = 13 };

quint32 bigEndian16(const uchar *at) { return quint32(at[0]) << 8 | at[1]; }
quint32 bigEndian32(const uchar *at) { return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | at[3]; }

[[noreturn]] void damaged(const char *what) { throw PageDamage(what); }

// A variable-length integer at `at`, ending before `end`; the bytes it took.
int varint(const uchar *at, const uchar *end, quint64 &value)
{
    value = 0;
    // The first eight bytes add seven bits each while their top bit is set; a ninth byte adds all
    // eight of its bits and ends the number. For 0x81 0x00, value becomes 1 and the top bit says
    // go on, then 1 << 7 | 0 = 128 and 2 is returned.
    for (int i = 0; i < 9; ++i) {
        if (at + i >= end)
            damaged("a number runs past its page");
        if (i == 8) {
            value = value << 8 | at[i];
            return 9;
        }
        value = value << 7 | (at[i] & 0x7f);
        if (!(at[i] & 0x80))
            return i + 1;
    }
    return 9; // not reached
}

qint64 signedBigEndian(const uchar *at, int size)
{
    // Starting from all ones when the top bit is set keeps the sign as bytes are shifted in: 0xFF
    // 0xFE with size 2 gives -2.
    quint64 value = (at[0] & 0x80) ? ~quint64(0) : 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | at[i];
    return qint64(value);
}

} // namespace

std::optional<FileHeader> plainFileHeader(QByteArrayView first100, qint64 fileSize)
{
    if (first100.size() < 100 || std::memcmp(first100.data(), "SQLite format 3\0", 16) != 0)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(first100.data());
    FileHeader header;
    // A stored 1 stands for 65536, which two bytes cannot hold; any other value must itself be a
    // power of two from 512 up.
    header.pageSize = bigEndian16(bytes + 16) == 1 ? 65536 : bigEndian16(bytes + 16);
    if (header.pageSize < 512 || !std::has_single_bit(header.pageSize))
        return std::nullopt;
    // 1 and 1: a rollback journal; 2 would leave the newest pages in the log.
    if (bytes[18] != 1 || bytes[19] != 1)
        return std::nullopt;
    header.usableSize = header.pageSize - bytes[20];
    if (header.usableSize < 480)
        return std::nullopt;
    if (bigEndian32(bytes + 56) != 1) // UTF-8
        return std::nullopt;
    // This counts the pages in the file, leaving out a partial last page, and a header count that
    // holds can only lower it: a 40960-byte file of 4096-byte pages gives 10, and a header count
    // of 8 then makes it 8.
    const quint64 pagesInFile = quint64(fileSize) / header.pageSize;
    quint64 pages = pagesInFile;
    // The header's count holds only when written by a release that keeps it.
    if (bigEndian32(bytes + 92) == bigEndian32(bytes + 24) && bigEndian32(bytes + 28) != 0)
        pages = std::min<quint64>(pages, bigEndian32(bytes + 28));
    if (pages == 0 || pages > 0xfffffffeu)
        return std::nullopt;
    header.pageCount = quint32(pages);
    return header;
}

struct PageReader::Cell {
    const uchar *page;
    quint32 offset;
};

PageReader::PageReader(const FileHeader &header, PageSource page)
    : m_header(header), m_page(std::move(page)), m_metIn(size_t(header.pageCount) + 1, 0)
{
}

const uchar *PageReader::pageAt(quint32 number)
{
    if (number == 0 || number > m_header.pageCount)
        damaged("a page number past the end of the file");
    // Overflow pages fetched by payload share the walk's number with tree pages, so a chain that
    // links back into the tree is caught as well; the slots start at zero and m_walk is raised
    // before each walk, so no slot matches before its page is fetched.
    if (m_metIn[number] == m_walk)
        damaged("a page met twice in one tree");
    m_metIn[number] = m_walk;
    const uchar *page = m_page(number);
    if (!page)
        damaged("a page that cannot be read");
    return page;
}

void PageReader::walk(quint32 number, int depth, bool table, const std::function<void(const Cell &)> &leafCell,
                      qint64 &interiorEntries)
{
    if (depth > kMaxDepth)
        damaged("a tree deeper than any the engine makes");
    const uchar *page = pageAt(number);
    const quint32 usable = m_header.usableSize;
    const quint32 start = number == 1 ? 100 : 0;
    const uchar type = page[start];
    const bool leaf = type == (table ? LeafTable : LeafIndex);
    if (!leaf && type != (table ? InteriorTable : InteriorIndex))
        damaged("a page of the wrong kind");
    // Cell pointers follow the page header, which is 8 bytes on a leaf and 12 on an interior page;
    // the extra 4 hold the right-most child, read after the loop.
    const quint32 pointers = start + (leaf ? 8 : 12);
    const quint32 cells = bigEndian16(page + start + 3);
    if (pointers + 2 * cells > usable)
        damaged("more cells than the page holds");
    for (quint32 i = 0; i < cells; ++i) {
        const quint32 offset = bigEndian16(page + pointers + 2 * i);
        // At least 4 bytes must remain for an interior cell's child number; reads further into a
        // cell are bounded by varint and payload.
        if (offset < pointers + 2 * cells || offset + 4 > usable)
            damaged("a cell outside its page");
        if (leaf) {
            leafCell({page, offset});
            continue;
        }
        walk(bigEndian32(page + offset), depth + 1, table, leafCell, interiorEntries);
        if (!table)
            ++interiorEntries; // an index keeps entries between its children too
    }
    if (!leaf)
        walk(bigEndian32(page + start + 8), depth + 1, table, leafCell, interiorEntries);
}

QByteArrayView PageReader::payload(const uchar *page, quint32 offset, quint64 size, bool table)
{
    const quint64 usable = m_header.usableSize;
    // These are the payload bytes a cell may keep on its own page: with a usable size of 4096,
    // that is 4061 for a table row and 1002 for an index entry.
    const quint64 most = table ? usable - 35 : (usable - 12) * 64 / 255 - 23;
    if (size <= most) {
        if (offset + size > usable)
            damaged("a row runs past its page");
        return {reinterpret_cast<const char *>(page + offset), qsizetype(size)};
    }
    if (size > quint64(m_header.pageCount) * usable)
        damaged("a row longer than the file");
    const quint64 least = (usable - 12) * 32 / 255 - 23;
    // For a 10000-byte table row at usable size 4096, least is 489 and spread is 489 + 9511 % 4092
    // = 1816, which is within 4061; so 1816 bytes stay on the page and the other 8184 fill two
    // overflow pages of 4092.
    const quint64 spread = least + (size - least) % (usable - 4);
    const quint64 local = spread <= most ? spread : least;
    if (offset + local + 4 > usable)
        damaged("a row runs past its page");
    m_spill.resize(qsizetype(size));
    char *into = m_spill.data();
    std::memcpy(into, page + offset, local);
    quint64 done = local;
    quint32 next = bigEndian32(page + offset + local);
    // Each overflow page starts with the next page's number and carries usable - 4 bytes after it;
    // the loop ends on the byte count, not on the link.
    while (done < size) {
        const uchar *overflow = pageAt(next);
        const quint64 part = std::min<quint64>(usable - 4, size - done);
        std::memcpy(into + done, overflow + 4, part);
        done += part;
        next = bigEndian32(overflow);
    }
    return {m_spill.constData(), m_spill.size()};
}

void PageReader::decode(QByteArrayView record, std::vector<StoredValue> &values)
{
    values.clear();
    const auto *begin = reinterpret_cast<const uchar *>(record.data());
    const uchar *end = begin + record.size();
    quint64 headerSize = 0;
    const uchar *type = begin + varint(begin, end, headerSize);
    if (headerSize > quint64(record.size()) || begin + headerSize < type)
        damaged("a row's header runs past the row");
    const uchar *typesEnd = begin + headerSize;
    const uchar *body = typesEnd;
    while (type < typesEnd) {
        quint64 serial = 0;
        type += varint(type, typesEnd, serial);
        StoredValue value;
        quint64 size = 0;
        // This is a blob or text of (serial - 12) / 2 bytes, and text when the serial is odd: 19
        // is 3 bytes of text, 18 is 3 bytes of blob.
        if (serial >= 12) {
            size = (serial - 12) / 2;
            value.kind = serial % 2 ? StoredValue::Kind::Text : StoredValue::Kind::Blob;
        } else if (serial == 10 || serial == 11) {
            damaged("a value of a kind the engine never writes");
        } else if (serial != 0) {
            static constexpr int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
            size = kSizes[serial];
            value.kind = serial == 7 ? StoredValue::Kind::Real : StoredValue::Kind::Integer;
        }
        if (size > quint64(end - body))
            damaged("a value runs past its row");
        if (value.kind == StoredValue::Kind::Text || value.kind == StoredValue::Kind::Blob) {
            value.bytes = QByteArrayView(reinterpret_cast<const char *>(body), qsizetype(size));
        } else if (serial == 7) {
            value.real = std::bit_cast<double>(quint64(signedBigEndian(body, 8)));
        } else if (value.kind == StoredValue::Kind::Integer) {
            value.integer = serial == 8 ? 0 : serial == 9 ? 1 : signedBigEndian(body, int(size));
        }
        body += size;
        values.push_back(value);
    }
}

void PageReader::eachRow(quint32 root, const RowVisit &visit)
{
    ++m_walk;
    qint64 unused = 0;
    const auto *self = this;
    // A table leaf cell holds the payload size and the rowid as varints, then the payload; tables
    // keep no entries in interior cells, so that count is thrown away.
    walk(root, 0, true, [&](const Cell &cell) {
        const uchar *end = cell.page + self->m_header.usableSize;
        const uchar *at = cell.page + cell.offset;
        quint64 size = 0;
        quint64 rowid = 0;
        at += varint(at, end, size);
        at += varint(at, end, rowid);
        // m_values and m_spill are reused for every row, so what visit is given holds only during
        // that call.
        decode(payload(cell.page, quint32(at - cell.page), size, true), m_values);
        visit(qint64(rowid), m_values);
    }, unused);
}

qint64 PageReader::indexEntries(quint32 root)
{
    ++m_walk;
    qint64 entries = 0;
    // One counter serves both counts: each index leaf cell, and through walk each interior cell,
    // is one entry.
    walk(root, 0, false, [&](const Cell &) { ++entries; }, entries);
    return entries;
}

std::vector<SchemaEntry> PageReader::schema()
{
    std::vector<SchemaEntry> entries;
    const auto text = [](const StoredValue &value) {
        if (value.kind == StoredValue::Kind::Null)
            return QString();
        if (value.kind != StoredValue::Kind::Text)
            damaged("a schema entry of the wrong kind");
        return QString::fromUtf8(value.bytes);
    };
    eachRow(1, [&](qint64, const std::vector<StoredValue> &values) {
        if (values.size() < 5 || values[3].kind != StoredValue::Kind::Integer || values[3].integer < 0 ||
            values[3].integer > m_header.pageCount)
            damaged("a schema entry of the wrong shape");
        entries.push_back({text(values[0]), text(values[1]), text(values[2]), quint32(values[3].integer),
                           text(values[4])});
    });
    return entries;
}

} // namespace db
