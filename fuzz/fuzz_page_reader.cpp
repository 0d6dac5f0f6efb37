// A database file's bytes read straight from its pages, as the upgrade and
// the layout's detection read the earlier layout: every schema entry's tree
// walked. Damage of any kind must come out as PageDamage, never as a crash,
// a loop or a read past the bytes.
#include "db/pagereader.h"
#include "fuzzsupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of its own size exactly, so a read past its end is caught.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<db::FileHeader> header =
        db::plainFileHeader(QByteArrayView(bytes).first(std::min<qsizetype>(100, bytes.size())), bytes.size());
    if (!header)
        return 0;
    fuzz::require(qint64(header->pageCount) * header->pageSize <= bytes.size(), "a page count past the file");
    db::PageReader reader(*header, [&](quint32 number) -> const uchar * {
        const qint64 start = qint64(number - 1) * header->pageSize;
        return start + header->pageSize <= bytes.size() ? reinterpret_cast<const uchar *>(bytes.constData() + start)
                                                        : nullptr;
    });
    try {
        for (const db::SchemaEntry &entry : reader.schema()) {
            try {
                if (entry.type == QLatin1String("index"))
                    fuzz::require(reader.indexEntries(entry.rootPage) >= 0, "a count below nothing");
                else
                    reader.eachRow(entry.rootPage, [](qint64, const std::vector<db::StoredValue> &values) {
                        // Every byte of every value touched: one outside memory the
                        // reader may give is caught by the address sanitizer.
                        volatile uchar sum = 0;
                        for (const db::StoredValue &value : values)
                            for (const char byte : value.bytes)
                                sum = uchar(sum + uchar(byte));
                    });
            } catch (const db::PageDamage &) {
            }
        }
    } catch (const db::PageDamage &) {
    }
    return 0;
}
