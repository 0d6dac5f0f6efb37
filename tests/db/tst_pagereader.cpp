// Files the engine wrote, read back from their pages: every schema entry,
// every row value for value, every index's count, whatever the page size,
// the bytes reserved on a page or rows longer than a page. And damaged
// pages: refused, never followed into a loop or past the file's end.
#include "db/pagereader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Writes and reads the test files through the SQLite C library directly, so db::PageReader's
// results are checked against the engine's own view of the same file.
class Engine {
public:
    explicit Engine(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); }
    ~Engine() { sqlite3_close(m_db); }
    void exec(const QString &sql)
    {
        char *error = nullptr;
        // A failing statement records a test failure carrying the statement and SQLite's message.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            QFAIL(qPrintable(sql + QStringLiteral(": ") + text));
        }
    }
    // Each row of `sql` with every value spelled as valueText spells it.
    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> rows;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {{QStringLiteral("cannot prepare: ") + sql}};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
                const QByteArrayView view(bytes, sqlite3_column_bytes(statement, column));
                switch (sqlite3_column_type(statement, column)) {
                case SQLITE_NULL: row << "null"; break;
                case SQLITE_INTEGER: row << QStringLiteral("int %1").arg(sqlite3_column_int64(statement, column)); break;
                // Seventeen significant digits print a double in full, so both sides spell the
                // same value identically, as valueText does.
                case SQLITE_FLOAT: row << QStringLiteral("real %1").arg(sqlite3_column_double(statement, column), 0, 'g', 17); break;
                case SQLITE_TEXT: row << QStringLiteral("text ") + QString::fromUtf8(view); break;
                default: row << QStringLiteral("blob ") + QString::fromLatin1(view.toByteArray().toHex()); break;
                }
            }
            rows << row;
        }
        sqlite3_finalize(statement);
        return rows;
    }
    sqlite3 *handle() { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Spells a stored value exactly as Engine::rows spells a column, so rows read from the pages and
// rows read through the engine compare as string lists.
QString valueText(const db::StoredValue &value)
{
    switch (value.kind) {
    case db::StoredValue::Kind::Null: return QStringLiteral("null");
    case db::StoredValue::Kind::Integer: return QStringLiteral("int %1").arg(value.integer);
    case db::StoredValue::Kind::Real: return QStringLiteral("real %1").arg(value.real, 0, 'g', 17);
    case db::StoredValue::Kind::Text: return QStringLiteral("text ") + QString::fromUtf8(value.bytes);
    case db::StoredValue::Kind::Blob: return QStringLiteral("blob ") + QString::fromLatin1(value.bytes.toByteArray().toHex());
    }
    // Reached only for a kind outside the five cases above.
    return {};
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, whose header is then not accepted.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A reader over a file's bytes as they are in memory.
struct Image {
    // Declared before header so that it is filled before header's initializer reads its first
    // bytes.
    QByteArray bytes;
    std::optional<db::FileHeader> header;
    std::optional<db::PageReader> reader;
    // The header comes from at most the first 100 bytes plus the total length, and a reader is
    // made only if the header is accepted. Page n starts at (n - 1) * pageSize, so with 512-byte
    // pages page 3 starts at 1024 and needs at least 1536 bytes, or the lookup gives nullptr.
    explicit Image(QByteArray data) : bytes(std::move(data)), header(db::plainFileHeader(bytes.first(std::min<qsizetype>(100, bytes.size())), bytes.size()))
    {
        if (header)
            reader.emplace(*header, [this](quint32 number) -> const uchar * {
                const qint64 start = qint64(number - 1) * header->pageSize;
                return start + header->pageSize <= bytes.size() ? reinterpret_cast<const uchar *>(bytes.constData() + start) : nullptr;
            });
    }
};

// Each row starts with its rowid and is padded with null up to the column count. Rows stored
// before a column was added hold fewer values.
QList<QStringList> readRows(db::PageReader &reader, quint32 root, int columns)
{
    QList<QStringList> rows;
    reader.eachRow(root, [&](qint64 rowid, const std::vector<db::StoredValue> &values) {
        QStringList row{QStringLiteral("int %1").arg(rowid)};
        for (int column = 0; column < columns; ++column)
            row << (size_t(column) < values.size() ? valueText(values[size_t(column)]) : QStringLiteral("null"));
        rows << row;
    });
    return rows;
}

} // namespace

class PageReaderTest : public QObject {
    Q_OBJECT
private:
    // One temporary folder shared by every test; each file is made in it.
    QTemporaryDir folder;

    // A table of a tree several pages deep, with rows spilling over pages of
    // their own, and every kind of value the engine stores.
    QString makeFile(const QString &name, int pageSize, int reserved, bool autoVacuum)
    {
        const QString path = folder.filePath(name);
        Engine engine(path);
        if (reserved > 0) {
            int bytes = reserved;
            sqlite3_file_control(engine.handle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &bytes);
        }
        engine.exec(QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
        engine.exec(QStringLiteral("PRAGMA auto_vacuum = %1").arg(autoVacuum ? "FULL" : "NONE"));
        engine.exec("CREATE TABLE \"Building 1\" (\"__order\" INTEGER PRIMARY KEY, \"ID\" TEXT, \"Name\" TEXT)");
        engine.exec("CREATE INDEX \"Building 1 (index ID)\" ON \"Building 1\" (\"ID\")");
        engine.exec("BEGIN");
        for (int row = 1; row <= 1500; ++row) {
            // Lengths on both sides of what stays on the page, up to a few pages.
            const int length = row % 97 == 0 ? pageSize * 3 + row % 13 : row % 50;
            // Every seventh row takes a large order value, so row 7 gets 7000021 and rowids need
            // more bytes. Name cycles through NULL, empty text, a blob and non-ASCII text.
            engine.exec(QStringLiteral("INSERT INTO \"Building 1\" VALUES (%1, '%2', %3)")
                            .arg(row % 7 == 0 ? row * 1000003LL : row)
                            .arg(QString(length, QChar(u'a' + row % 26)))
                            .arg(row % 5 == 0 ? "NULL" : row % 5 == 1 ? "''" : row % 5 == 2 ? "X'00ff10'" : "'Ünïcødé'"));
        }
        // A negative rowid beyond what a double holds exactly, so a reader that passed it through
        // floating point would misread it.
        engine.exec("INSERT INTO \"Building 1\" VALUES (-9007199254740993, 'negative', 'x')");
        engine.exec("COMMIT");
        engine.exec("ALTER TABLE \"Building 1\" ADD COLUMN \"Phone\" TEXT");
        // Only this row holds four values; the earlier ones keep their three, which readRows pads.
        engine.exec("INSERT INTO \"Building 1\" (\"ID\", \"Phone\") VALUES ('after', '555-0100')");
        engine.exec("CREATE TABLE numbers (n)");
        // Integers at the edges of the widths the record format stores, and reals including
        // negative zero.
        engine.exec("INSERT INTO numbers VALUES (0), (1), (-1), (127), (-32768), (8388607), (2147483648), "
                    "(140737488355327), (9223372036854775807), (1.5), (-0.0), (1e300)");
        // Removing every eleventh order leaves free pages and free blocks inside pages that the
        // reader must pass over.
        engine.exec("DELETE FROM \"Building 1\" WHERE \"__order\" % 11 = 0"); // free pages and blocks
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void readsWhatTheEngineWrote_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<bool>("autoVacuum");
        QTest::newRow("512-byte pages") << 512 << 0 << false;
        QTest::newRow("1024-byte pages, 40 bytes reserved") << 1024 << 40 << false;
        QTest::newRow("4096-byte pages, pointer maps") << 4096 << 0 << true;
        // The largest page size, which the header spells differently from the others.
        QTest::newRow("65536-byte pages") << 65536 << 0 << false;
    }
    void readsWhatTheEngineWrote()
    {
        QFETCH(int, pageSize);
        QFETCH(int, reserved);
        QFETCH(bool, autoVacuum);
        const QString path = makeFile(QStringLiteral("made-%1.db").arg(pageSize), pageSize, reserved, autoVacuum);
        Image image(fileBytes(path));
        QVERIFY(image.reader);
        QCOMPARE(image.header->pageSize, quint32(pageSize));
        // The usable size is the page less its reserved bytes, so 1024 - 40 = 984.
        QCOMPARE(image.header->usableSize, quint32(pageSize - reserved));

        Engine engine(path);
        QList<QStringList> schema;
        for (const db::SchemaEntry &entry : image.reader->schema())
            schema << QStringList{"text " + entry.type, "text " + entry.name, "text " + entry.table,
                                  QStringLiteral("int %1").arg(entry.rootPage),
                                  entry.sql.isNull() ? QStringLiteral("null") : "text " + entry.sql};
        // The reader's schema entries must match sqlite_master row for row, in rowid order.
        QCOMPARE(schema, engine.rows("SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master ORDER BY rowid"));

        // The order column is the rowid itself; a row's record holds NULL in its place.
        QList<QStringList> expected = engine.rows("SELECT rowid, NULL, \"ID\", \"Name\", \"Phone\" FROM \"Building 1\" ORDER BY rowid");
        // mid(4) drops the "int " that Engine::rows puts before an integer.
        const quint32 tenants = engine.rows("SELECT rootpage FROM sqlite_master WHERE name = 'Building 1'")[0][0].mid(4).toUInt();
        const quint32 index = engine.rows("SELECT rootpage FROM sqlite_master WHERE type = 'index'")[0][0].mid(4).toUInt();
        const quint32 numbers = engine.rows("SELECT rootpage FROM sqlite_master WHERE name = 'numbers'")[0][0].mid(4).toUInt();
        QCOMPARE(readRows(*image.reader, tenants, 4), expected);
        QCOMPARE(readRows(*image.reader, numbers, 1), engine.rows("SELECT rowid, n FROM numbers ORDER BY rowid"));
        // The index holds one entry per table row, including rows whose ID is NULL.
        QCOMPARE(image.reader->indexEntries(index), qint64(expected.size()));
        // Makes sure the tree really spans many pages, not just a handful of rows.
        QVERIFY(expected.size() > 1000);
    }

    void onlyPlainFilesAreRead_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes"); // written at `at` over a plain file's first page
        QTest::addColumn<int>("cutTo");        // the file's length after; -1: as it is
        QTest::newRow("plain") << 0 << QByteArray() << -1;
        // Overwrites the start of the header's identifying string.
        QTest::newRow("not a database") << 0 << QByteArray("SQLite format 2") << -1;
        // Read and write versions of 2 mark a file in write-ahead-log mode.
        QTest::newRow("a write-ahead log") << 18 << QByteArray("\x02\x02", 2) << -1;
        // Text encoding 2 is UTF-16, not UTF-8.
        QTest::newRow("text in UTF-16") << 56 << QByteArray("\0\0\0\x02", 4) << -1;
        // 0x0300 is 768 bytes, which is not a power of two.
        QTest::newRow("a page size not a power of two") << 16 << QByteArray("\x03\x00", 2) << -1;
        // 240 reserved bytes leave too little of a 512-byte page usable.
        QTest::newRow("too many bytes reserved") << 20 << QByteArray("\xf0", 1) << -1;
        QTest::newRow("shorter than its header") << 0 << QByteArray() << 60;
        QTest::newRow("shorter than a page") << 0 << QByteArray() << 300;
    }
    void onlyPlainFilesAreRead()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFETCH(int, cutTo);
        // Made once and copied for each data row, so every case damages a fresh image of the same
        // file.
        static const QByteArray plain = fileBytes(makeFile(QStringLiteral("plain.db"), 512, 0, false));
        QByteArray file = plain;
        file.replace(at, bytes.size(), bytes);
        if (cutTo >= 0)
            file.truncate(cutTo);
        const bool isPlain = QByteArray(QTest::currentDataTag()) == "plain";
        // Given at most the first 100 bytes and the full length, just as Image gives them.
        QCOMPARE(db::plainFileHeader(file.first(std::min<qsizetype>(100, file.size())), file.size()).has_value(), isPlain);
    }

    void damagedPagesAreRefusedNotFollowed_data()
    {
        QTest::addColumn<QString>("damage");
        for (const char *damage : {"an interior page pointing at itself", "a child past the file's end",
                                   "more cells than the page holds", "a cell inside the page's header",
                                   "a page of another kind", "an overflow chain that loops",
                                   "an overflow chain cut short", "a row's header longer than the row",
                                   "a value of a reserved kind", "the file cut in half"})
            QTest::newRow(damage) << QString::fromLatin1(damage);
    }
    void damagedPagesAreRefusedNotFollowed()
    {
        QFETCH(QString, damage);
        const QString path = folder.filePath(QStringLiteral("damaged.db"));
        // Built once on disk and reused; every row damages only its copy in memory.
        if (!QFile::exists(path))
            makeFile(QStringLiteral("damaged.db"), 512, 0, false);
        Engine engine(path);
        // Finds, through the dbstat table, the lowest page of Building 1 matching a condition, or
        // 0 if none does.
        const auto pageOf = [&](const QString &where) {
            const QList<QStringList> found = engine.rows(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Building 1' AND ") + where + " ORDER BY pageno LIMIT 1");
            return found.isEmpty() ? 0u : found[0][0].mid(4).toUInt();
        };
        const quint32 root = pageOf("path = '/'");
        // The first leaf under the root's first child, a page at least two levels down.
        const quint32 firstLeaf = pageOf("pagetype = 'leaf' AND path LIKE '/000/%'");
        QVERIFY(root > 1 && firstLeaf > 1);
        QByteArray file = fileBytes(path);
        // Pages are numbered from 1 at 512 bytes each, so page 3, offset 8 is byte 1032.
        const auto at = [&](quint32 page, int offset) { return qsizetype(page - 1) * 512 + offset; };
        // Writes a big-endian 32-bit value, as the file format stores page numbers.
        const auto put32 = [&](qsizetype where, quint32 value) {
            for (int i = 0; i < 4; ++i)
                file[where + i] = char(value >> (24 - 8 * i));
        };
        const auto byteAt = [&](qsizetype where) { return uchar(file[where]); };
        // An overflow page that is not the last of its chain.
        quint32 overflow = 0;
        for (const QStringList &row : engine.rows("SELECT pageno FROM dbstat WHERE name = 'Building 1' AND pagetype = 'overflow' ORDER BY pageno")) {
            const qsizetype next = at(row[0].mid(4).toUInt(), 0);
            // An overflow page's first four bytes name the next page, and a nonzero value means
            // more of the chain follows.
            if (byteAt(next) | byteAt(next + 1) | byteAt(next + 2) | byteAt(next + 3)) {
                overflow = row[0].mid(4).toUInt();
                break;
            }
        }
        QVERIFY(overflow > 0);
        // The first row of the small table, one page: one byte each for the
        // payload's size, the rowid and the record's header size.
        const quint32 numbers = engine.rows("SELECT rootpage FROM sqlite_master WHERE name = 'numbers'")[0][0].mid(4).toUInt();
        // On a leaf page, bytes 8 and 9 give the offset of the first cell. numbers fits on one
        // page, so its root is that leaf.
        const qsizetype cell = at(numbers, byteAt(at(numbers, 8)) << 8 | byteAt(at(numbers, 9)));
        QCOMPARE(byteAt(cell + 1), uchar(1));

        if (damage == "an interior page pointing at itself")
            put32(at(root, 8), root);
        else if (damage == "a child past the file's end")
            put32(at(root, 8), quint32(file.size() / 512) + 10);
        else if (damage == "more cells than the page holds")
            file[at(firstLeaf, 3)] = char(0xff), file[at(firstLeaf, 4)] = char(0xff);
        else if (damage == "a cell inside the page's header")
            file[at(firstLeaf, 8)] = 0, file[at(firstLeaf, 9)] = 2;
        else if (damage == "a page of another kind")
            file[at(firstLeaf, 0)] = 7;
        else if (damage == "an overflow chain that loops")
            put32(at(overflow, 0), overflow);
        else if (damage == "an overflow chain cut short")
            put32(at(overflow, 0), 0);
        else if (damage == "a row's header longer than the row")
            file[cell + 2] = 0x7f;
        else if (damage == "a value of a reserved kind")
            file[cell + 3] = 10;
        else if (damage == "the file cut in half")
            file.truncate(file.size() / 2);

        Image image(file);
        // Every damage lies past the header, so the file is still accepted and the fault must show
        // up while reading.
        QVERIFY(image.reader);
        // Reading the schema, or the rows of either table, must throw PageDamage rather than loop
        // or read beyond the bytes.
        QVERIFY_THROWS_EXCEPTION(db::PageDamage, {
            image.reader->schema();
            for (const quint32 table : {root, numbers})
                image.reader->eachRow(table, [](qint64, const std::vector<db::StoredValue> &) {});
        });
    }
};

QTEST_GUILESS_MAIN(PageReaderTest)
#include "tst_pagereader.moc"
