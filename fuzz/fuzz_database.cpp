// A database file that is damaged: opened (an earlier-layout file upgraded
// on the way), its tables listed and every row of every table visited, as
// the building screen and the table walk do. Every failure must come out as
// DbError, never as a crash.
#include "db/database.h"
#include "db/recordset.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt finds its SQL driver through the application's library paths.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("damaged.mdb"));
    db::Database::closeAll();
    // The file and whatever an upgrade of the last one left beside it.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        QFile::remove(folder.filePath(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    try {
        auto database = db::Database::open(path);
        const int tables = std::min(database->tableCount(), 50);
        for (int position = 0; position < tables; ++position) {
            const db::TableInfo table = database->tableAt(position);
            if (table.system)
                continue;
            try {
                auto rows = database->openRecordset(table.name);
                int visited = 0;
                for (rows->moveFirst(); !rows->eof() && visited < 100; rows->moveNext(), ++visited)
                    for (int column = 0; column < rows->columnCount(); ++column)
                        rows->value(column);
            } catch (const db::DbError &) {
            }
        }
    } catch (const db::DbError &) {
    }
    db::Database::closeAll();
    return 0;
}
