#include "db/copydatabase.h"
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/serveraddress.h"

#include "db/partfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace db {

namespace {

QList<QVariantList> allRows(Recordset &rows)
{
    QList<QVariantList> all;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        QVariantList row;
        for (int column = 0; column < rows.columnCount(); ++column)
            row << rows.value(column);
        all << row;
    }
    return all;
}

// Only Main as a first use makes it: its one hint row.
bool holdsNoBuildings(Database &target)
{
    const int logical = target.tableCount() - int(schemaTables().size());
    if (logical == 0)
        return true;
    if (logical > 1 || !target.walkTo(kMainTable))
        return false;
    const QList<QVariantList> rows = allRows(*target.openRecordset(kMainTable));
    return rows.size() == 1 && rows.first().value(MainId).toString() == QLatin1String("1") &&
           rows.first().value(MainName).toString() == QLatin1String("Add Location");
}

const QString kCopyCancelled = QStringLiteral("The copy was cancelled. Nothing was copied.");

// Read whole, then written in statements of many rows each: on a server each
// statement is a round trip, and one per table took a minute.
CopyResult copyInto(Database &source, Database &target, const ui::Progress &progress)
{
    if (!holdsNoBuildings(target))
        throw FileRefused(QStringLiteral("The target database already holds buildings. Nothing was copied."));
    const std::vector<TableContents> tables = source.contents();
    CopyResult result;
    Transaction transaction(target);
    for (const TableContents &table : tables) {
        if (table.definition.name != kMainTable || !target.walkTo(kMainTable))
            continue;
        auto rows = target.openRecordset(kMainTable);
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            rows->deleteCurrent(); // the hint row a first use put in Main
    }
    target.appendTables(tables, progress, kCopyCancelled);
    for (const TableContents &table : tables)
        result.rows += table.rows.size();
    result.tables = int(tables.size());
    transaction.commit();
    return result;
}

} // namespace

CopyResult copyDatabase(const QString &from, const QString &to, const ui::Progress &progress)
{
    auto source = Database::open(from);
    if (isServerAddress(to))
        return copyInto(*source, *Database::open(to), progress);
    // Made whole under a hidden name and only then given its own, so a copy
    // cut off half-way never looks like a database.
    if (QFileInfo::exists(to))
        throw FileRefused(QStringLiteral("%1 already exists. Nothing was copied: name a new file.").arg(to));
    const QString part = partPath(to, kCopyingPart);
    removePart(part);
    CopyResult result;
    try {
        auto target = Database::create(part);
        result = copyInto(*source, *target, progress);
    } catch (const DbError &) {
        Database::closeAll();
        removePart(part);
        throw;
    }
    Database::closeAll(); // the part's connection, before it is moved
    if (!placePart(part, to))
        throw FileRefused(QStringLiteral("%1 could not be made: %2. Nothing was copied.")
                              .arg(to, errno == EEXIST ? QStringLiteral("a file of that name was made meanwhile")
                                                       : QString::fromLocal8Bit(std::strerror(errno))));
    return result;
}

} // namespace db
