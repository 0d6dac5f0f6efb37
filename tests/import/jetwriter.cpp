/*
 * Lays out a Jet 4 database in memory, page by page. The order is a masked header page, a blank
 * page, the catalog's definition, each table's definition followed by its data pages, the
 * catalog's rows, and last the usage-map pages. jet4File first packs every table's rows and
 * numbers the pages, because each catalog row names a definition page and each definition points
 * at a usage-map row whose page is only known once all data pages are counted. packRow encodes a
 * row from the ColumnLayout list that layoutOf derives, and packPages stacks rows onto pages.
 * writeJet4File writes the result through QSaveFile.
 */
#include "jetwriter.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <stdexcept>

namespace jettest {

namespace {

// Every page, header included, has this size, so page n starts at byte n * 4096.
constexpr int kPageSize = 4096;
constexpr int kDataHeader = 14;   // page type .. row count; the row offsets follow
// Type codes as stored in a column descriptor; only the two integer types are laid out as
// fixed-size columns.
constexpr quint8 kText = 0x0a;
constexpr quint8 kInt = 0x03;
constexpr quint8 kLong = 0x04;
constexpr quint8 kOle = 0x0b;

// A little-endian store over existing bytes: b must already be long enough, unlike append16, which
// grows it.
void put16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

void append16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

// Runs RC4: key scheduling over a 256-byte state, then each data byte is XORed in place with the
// next keystream byte, so running it twice with the same key restores the data. key must not be
// empty, since i % key.size() would divide by zero.
void rc4(const QByteArray &key, char *data, int length)
{
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + quint8(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] = char(quint8(data[n]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

// Writes each QChar as a little-endian 16-bit unit, two bytes per character, with no terminator.
QByteArray ucs2(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text)
        append16(bytes, c.unicode());
    return bytes;
}

// Compressed unicode: a marker, then one byte per character while every
// character fits in a byte (a zero byte would switch modes, so none may be 0).
QByteArray storedText(const QString &text, bool compress)
{
    // Empty text gets no marker and so is stored as zero bytes.
    if (!compress || text.isEmpty())
        return ucs2(text);
    // "Oak" becomes the two marker bytes and three character bytes, five in all against six as
    // UTF-16. A single character above 0xff sends the whole text back to UTF-16.
    QByteArray bytes("\xff\xfe", 2);
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0xff)
            return ucs2(text);
        bytes.append(char(c.unicode()));
    }
    return bytes;
}

struct ColumnLayout {
    quint8 type = kText;
    bool fixed = false;
    int size = 0;        // bytes of a fixed column; a text column's largest size
    int fixedOffset = 0; // within the fixed part of a row
    int varIndex = 0;    // position among the variable columns
};

// types is either empty (all text) or has at least count entries. Fixed columns take consecutive
// offsets and variable ones consecutive indexes, in column order. For {kLong, kText, kInt}, the
// long sits at offset 0 with size 4, the text is variable index 0 and the int sits at offset 4
// with size 2.
QList<ColumnLayout> layoutOf(const QList<int> &types, int count)
{
    QList<ColumnLayout> layout;
    int fixedOffset = 0;
    int varIndex = 0;
    for (int i = 0; i < count; ++i) {
        ColumnLayout c;
        c.type = quint8(types.isEmpty() ? kText : types[i]);
        c.fixed = c.type == kInt || c.type == kLong;
        if (c.fixed) {
            c.size = c.type == kInt ? 2 : 4;
            c.fixedOffset = fixedOffset;
            fixedOffset += c.size;
        } else {
            // Other variable types, such as kOle, get size 0.
            c.size = c.type == kText ? 510 : 0;
            c.varIndex = varIndex++;
        }
        layout << c;
    }
    return layout;
}

// One row as a Jet 4 data page holds it: column count, fixed columns, variable
// columns, end-of-data offset, variable offsets last to first, their count and
// the null mask (a set bit is a value).
QByteArray packRow(const QList<ColumnLayout> &layout, const QVariantList &values, bool compress)
{
    const int count = int(layout.size());
    QByteArray row;
    append16(row, count);
    // Uses one bit per column, rounded up: 5 columns need 1 byte, 9 need 2.
    QByteArray nullMask((count + 7) / 8, '\0');
    int fixedSize = 0;
    for (const ColumnLayout &c : layout)
        if (c.fixed)
            fixedSize += c.size;
    QByteArray fixedPart(fixedSize, '\0');
    for (int i = 0; i < count; ++i) {
        // values.value(i) gives a null QVariant past the end of a short row, so missing trailing
        // values are stored as nulls.
        const QVariant &v = values.value(i);
        if (!v.isNull())
            nullMask[i / 8] = char(quint8(nullMask[i / 8]) | (1 << (i % 8)));
        if (layout[i].fixed && !v.isNull()) {
            // An integer keeps only the column's 2 or 4 low bytes, little-endian. A null leaves
            // zeros and a clear mask bit.
            const quint32 n = quint32(v.toLongLong());
            for (int b = 0; b < layout[i].size; ++b)
                fixedPart[layout[i].fixedOffset + b] = char((n >> (8 * b)) & 0xff);
        }
    }
    row.append(fixedPart);
    QList<int> offsets;
    for (int i = 0; i < count; ++i) {
        if (layout[i].fixed)
            continue;
        // Each variable column's offset is where its data starts, counted from the row's first
        // byte. A null or non-text column still records an offset but adds no bytes, so its length
        // comes out as zero.
        offsets << int(row.size());
        const QVariant &v = values.value(i);
        if (!v.isNull() && layout[i].type == kText)
            row.append(storedText(v.toString(), compress));
    }
    if (!offsets.isEmpty()) {
        // The end-of-data offset comes first, then the column offsets in reverse order. A column's
        // length is then the following offset minus its own.
        append16(row, quint32(row.size()));
        for (qsizetype i = offsets.size(); i > 0; --i)
            append16(row, quint32(offsets[i - 1]));
        append16(row, quint32(offsets.size()));
    }
    row.append(nullMask);
    return row;
}

// Rows packed onto data pages, from each page's end toward its start.
QList<QByteArray> packPages(const QList<QByteArray> &rows, quint32 owner)
{
    QList<QByteArray> pages;
    QByteArray page;
    int count = 0;
    int top = kPageSize;
    // Each new page gets its type bytes, the owning definition page at byte 4, and an empty offset
    // table starting at kDataHeader.
    auto startPage = [&] {
        page = QByteArray(kPageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        put32(page, 4, owner);
        count = 0;
        top = kPageSize;
    };
    auto finishPage = [&] {
        // Free space is the gap between the end of the offset table and the lowest row placed.
        put16(page, 2, quint32(top - (kDataHeader + 2 * count)));
        put16(page, 12, quint32(count));
        pages << page;
    };
    startPage();
    for (const QByteArray &row : rows) {
        // A row plus its 2-byte offset entry must fit on an empty page, or no page could take it.
        if (row.size() + 2 > kPageSize - kDataHeader)
            throw std::runtime_error("row too long for one page");
        // Starts a new page when this row would overlap the offset table once it grows by one
        // entry.
        if (top - row.size() < kDataHeader + 2 * (count + 1)) {
            finishPage();
            startPage();
        }
        // Rows fill downward from the page end, and offset entry k holds row k's start.
        top -= int(row.size());
        std::memcpy(page.data() + top, row.constData(), size_t(row.size()));
        put16(page, kDataHeader + 2 * count, quint32(top));
        ++count;
    }
    // With no rows, no page is emitted, so an empty table has zero data pages.
    if (count > 0)
        finishPage();
    return pages;
}

// Builds one definition page: the row count at 16, column counts at 41 to 45, the usage-map
// pointer at 55 and 59, then a 25-byte descriptor per column and the length-prefixed UTF-16 column
// names. Each column's number is its position. The length from byte 8 onward is stored at 8, and
// the free space at 2.
QByteArray tableDefinition(const QStringList &columns, const QList<ColumnLayout> &layout, quint32 rowCount,
                           bool system, quint32 usageMap)
{
    QByteArray page(kPageSize, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    int varCount = 0;
    for (const ColumnLayout &c : layout)
        varCount += c.fixed ? 0 : 1;
    put32(page, 16, rowCount);
    page[40] = char(system ? 0x53 : 0x4e);
    put16(page, 41, quint32(columns.size()));
    put16(page, 43, quint32(varCount));
    put16(page, 45, quint32(columns.size()));
    put32(page, 55, usageMap);
    put32(page, 59, usageMap);
    int at = 63;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnLayout &c = layout[i];
        page[at] = char(c.type);
        put16(page, at + 5, quint32(i));
        put16(page, at + 7, quint32(c.varIndex));
        put16(page, at + 9, quint32(i));
        if (c.type == kText)
            put16(page, at + 11, 0x409);
        page[at + 15] = char(c.fixed ? 0x03 : 0x02);
        page[at + 16] = char(c.type == kText ? 0x01 : 0x00);
        put16(page, at + 21, quint32(c.fixedOffset));
        put16(page, at + 23, quint32(c.size));
        at += 25;
    }
    for (const QString &name : columns) {
        const QByteArray bytes = ucs2(name);
        put16(page, at, quint32(bytes.size()));
        std::memcpy(page.data() + at + 2, bytes.constData(), size_t(bytes.size()));
        at += 2 + int(bytes.size());
    }
    // A definition never spills onto a second page; too many or too long column names throw
    // instead.
    if (at > kPageSize - 8)
        throw std::runtime_error("table definition too long for one page");
    put32(page, 8, quint32(at - 8));
    put16(page, 2, quint32(kPageSize - at));
    return page;
}

// The signature and the version byte at 0x14 tell Jet3, Jet4 and Ace apart. The creation date's 8
// bytes are copied raw, in host byte order.
QByteArray headerPage(const Options &options)
{
    QByteArray page(kPageSize, '\0');
    page[1] = 0x01;
    const char *signature = options.header == Header::Ace ? "Standard ACE DB" : "Standard Jet DB";
    std::memcpy(page.data() + 4, signature, 16);
    page[0x14] = char(options.header == Header::Jet3 ? 0 : options.header == Header::Jet4 ? 1 : 2);
    put16(page, 0x3c, 1252);
    put32(page, 0x6e, 0x409);
    std::memcpy(page.data() + 0x72, &options.creationDate, 8);
    // The password is stored masked by the whole-number part of the creation date.
    const QByteArray password = ucs2(options.password.left(20));
    // Masks with the date's whole-number part: 45000.5 gives 45000, and its four little-endian
    // bytes are XORed in turn over the password bytes at 0x42.
    const qint32 dateMask = qint32(options.creationDate);
    // All 40 bytes, room for 20 UTF-16 characters, are masked, so with no password the area holds
    // the date mask alone.
    for (int i = 0; i < 40; ++i) {
        const quint8 plain = i < password.size() ? quint8(password[i]) : 0;
        page[0x42 + i] = char(plain ^ quint8((quint32(dateMask) >> (8 * (i % 4))) & 0xff));
    }
    // The region from 0x18, 126 bytes for Jet3 and 128 otherwise, is encrypted last, after the
    // password and date are in place.
    rc4(QByteArray("\xc7\xda\x39\x6b", 4), page.data() + 0x18, options.header == Header::Jet3 ? 126 : 128);
    return page;
}

// A usage map of type 0: the first page it covers, then one bit per page.
QByteArray usageMap(quint32 firstPage, int pageCount)
{
    // The bitmap gets at least one byte. Three pages from page 10 give type 0, then 10 as four
    // bytes, then one byte 0x07.
    QByteArray map(5 + std::max(1, (pageCount + 7) / 8), '\0');
    put32(map, 1, firstPage);
    for (int i = 0; i < pageCount; ++i)
        map[5 + i / 8] = char(quint8(map[5 + i / 8]) | (1 << (i % 8)));
    return map;
}

// Holds the page numbers chosen for one table in the first pass, before any page is appended.
struct Placed {
    quint32 definitionPage = 0;
    quint32 firstDataPage = 0;
    QList<QByteArray> dataPages;
    QByteArray definition; // filled once the usage maps have their pages
};

} // namespace

QByteArray jet4File(const QList<Table> &tables, const Options &options)
{
    // Other headers get only the header page and two zero pages.
    QByteArray file = headerPage(options);
    if (options.header != Header::Jet4)
        return file + QByteArray(2 * kPageSize, '\0');

    QByteArray blank(kPageSize, '\0');
    blank[0] = 0x05;
    blank[1] = 0x01;

    const QStringList catalogColumns{"Id", "Name", "Type", "Flags", "LvProp"};
    // The catalog is itself a table, and its definition is page 2.
    const QList<ColumnLayout> catalogLayout = layoutOf({kLong, kText, kInt, kLong, kOle}, 5);

    // Pages: 0 header, 1 spare, 2 the catalog's definition, then each table's
    // definition and data pages, then the catalog's rows, then the usage maps.
    quint32 next = 3;
    QList<Placed> placed;
    for (const Table &t : tables) {
        Placed p;
        // Numbers follow the order pages will be appended: a definition, then its data pages right
        // after it.
        p.definitionPage = next++;
        const QList<ColumnLayout> layout = layoutOf(t.types, int(t.columns.size()));
        QList<QByteArray> rows;
        for (const QVariantList &r : t.rows)
            rows << packRow(layout, r, options.compressText);
        // Data pages name their own definition page as owner.
        p.dataPages = packPages(rows, p.definitionPage);
        p.firstDataPage = next;
        next += quint32(p.dataPages.size());
        placed << p;
    }
    QList<QByteArray> catalogRows;
    // The catalog lists itself first, then one row per table with that table's definition page as
    // Id; its own data pages are owned by page 2.
    catalogRows << packRow(catalogLayout, {2, QStringLiteral("MSysObjects"), 1, qint64(0x80000002u), QVariant()},
                           options.compressText);
    for (int i = 0; i < tables.size(); ++i)
        catalogRows << packRow(catalogLayout, {placed[i].definitionPage, tables[i].name, 1, 0, QVariant()},
                               options.compressText);
    const QList<QByteArray> catalogPages = packPages(catalogRows, 2);
    const quint32 catalogFirst = next;
    next += quint32(catalogPages.size());

    // Map 0 is the catalog's and map i + 1 is table i's, matching the mapPointers indexes used
    // below.
    QList<QByteArray> maps{usageMap(catalogFirst, int(catalogPages.size()))};
    for (const Placed &p : placed)
        maps << usageMap(p.firstDataPage, int(p.dataPages.size()));
    // Map rows go on data pages of their own, at most 200 to a page so each
    // row number fits the pointer's low byte.
    QList<QByteArray> mapPages;
    QList<quint32> mapPointers;
    for (qsizetype from = 0; from < maps.size(); from += 200) {
        const QList<QByteArray> chunk = maps.mid(from, 200);
        const QList<QByteArray> pages = packPages(chunk, 0);
        // All maps of a chunk must land on one page, or the row numbers would point at the wrong
        // page.
        if (pages.size() != 1)
            throw std::runtime_error("usage maps overflow their page");
        for (qsizetype i = 0; i < chunk.size(); ++i)
            mapPointers << ((next << 8) | quint32(i));
        mapPages << pages.first();
        ++next;
    }

    // The append order must match the page numbers chosen above: page 1 blank, page 2 the catalog
    // definition, then each table's pages.
    file += blank;
    file += tableDefinition(catalogColumns, catalogLayout, quint32(catalogRows.size()), true, mapPointers[0]);
    for (int i = 0; i < tables.size(); ++i) {
        const Table &t = tables[i];
        // The layout is recomputed from the same types and columns, so it matches the rows packed
        // in the first pass.
        file += tableDefinition(t.columns, layoutOf(t.types, int(t.columns.size())), quint32(t.rows.size()), false,
                                mapPointers[i + 1]);
        for (const QByteArray &page : placed[i].dataPages)
            file += page;
    }
    for (const QByteArray &page : catalogPages)
        file += page;
    for (const QByteArray &page : mapPages)
        file += page;
    return file;
}

bool writeJet4File(const QString &path, const QList<Table> &tables, const Options &options)
{
    // QSaveFile writes to a temporary file and only replaces path on commit(), which returns false
    // if any write failed.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(jet4File(tables, options));
    return out.commit();
}

} // namespace jettest
