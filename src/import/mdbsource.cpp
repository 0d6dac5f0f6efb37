#include "import/mdbsource.h"

#include <QFile>

#include <mdbtools.h>

#include <algorithm>

#include <vector>

namespace accessimport {

namespace {

MdbHandle *handleOf(void *h) { return static_cast<MdbHandle *>(h); }

MdbCatalogEntry *entryNamed(MdbHandle *mdb, const QByteArray &name)
{
    // A linear search by exact byte-for-byte name; a missing catalog gives nullptr, just as an
    // unknown name does.
    for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && name == entry->object_name)
            return entry;
    }
    return nullptr;
}

struct TableGuard {
    MdbTableDef *table;
    // The buffers bound in read are declared after the guard, so they are freed first; clearing
    // the pointers keeps mdb_free_tabledef from reaching freed memory.
    ~TableGuard()
    {
        // Bound buffers are ours; libmdb must not see them after this.
        if (table && table->columns)
            for (guint i = 0; i < table->columns->len; ++i) {
                auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
                column->bind_ptr = nullptr;
                column->len_ptr = nullptr;
            }
        mdb_free_tabledef(table);
    }
};

} // namespace

MdbSource::MdbSource(const QString &path)
{
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw SourceError("the file does not open as an Access database");
    m_handle = mdb;
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        throw SourceError("the catalog does not read");
    // Only user tables are listed; system tables stay in the catalog but never reach m_tables.
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry))
            m_tables << QString::fromUtf8(entry->object_name);
    }
}

MdbSource::~MdbSource()
{
    if (m_handle)
        mdb_close(handleOf(m_handle));
}

SourceTable MdbSource::read(const QString &name) const
{
    MdbHandle *mdb = handleOf(m_handle);
    MdbCatalogEntry *entry = entryNamed(mdb, name.toUtf8());
    if (!entry)
        throw SourceError("a table of the catalog is missing");
    TableGuard guard{mdb_read_table(entry)};
    MdbTableDef *table = guard.table;
    // Capping num_cols at MDB_MAX_COLS keeps the fields array below large enough for any cracked
    // row.
    if (!table || !mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS ||
        table->columns->len != table->num_cols)
        throw SourceError("a table definition does not read");

    const int count = int(table->num_cols);
    SourceTable result;
    const size_t bindSize = mdb->bind_size ? mdb->bind_size : MDB_BIND_SIZE;
    // Each buffer has one byte beyond the bind size, and the lengths read are clamped to the bind
    // size below.
    std::vector<std::vector<char>> buffers(size_t(count), std::vector<char>(bindSize + 1, '\0'));
    std::vector<int> lengths(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        result.columns << QString::fromUtf8(column->name);
        result.text << (column->col_type == MDB_TEXT || column->col_type == MDB_MEMO);
        // libmdb numbers bound columns from 1, hence i + 1.
        mdb_bind_column(table, i + 1, buffers[size_t(i)].data(), &lengths[size_t(i)]);
    }

    // The row count from the table's definition is kept so the caller can see when fewer rows were
    // read.
    result.storedRows = qint64(table->num_rows);
    mdb_rewind_table(table);
    MdbField fields[MDB_MAX_COLS];
    while (mdb_fetch_row(table)) {
        // The bound texts cannot tell null from empty: crack the row just
        // read again for its null mask.
        int start = 0;
        size_t size = 0;
        // After a fetch, cur_row is one past the row just read, so cur_row - 1 locates that row; a
        // cur_row of 0 means no row was read.
        if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0)
            throw SourceError("a row does not read");
        start &= 0x1fff;
        if (mdb_crack_row(table, start, size, fields) < 0)
            throw SourceError("a row does not read");
        QVariantList row;
        for (int i = 0; i < count; ++i) {
            if (fields[i].is_null) {
                row << QVariant();
            } else {
                // A reported length below 0 or beyond the buffer is clamped, so a length of -1
                // gives an empty string.
                const int length = std::clamp(lengths[size_t(i)], 0, int(bindSize));
                row << QString::fromUtf8(buffers[size_t(i)].data(), length);
            }
        }
        result.rows << row;
    }
    return result;
}

} // namespace accessimport
