/*
 * Keeps the programming history as rows of one logical table in the building database, each Entry
 * held as twelve text columns and read back with strict checks. append gets the table through
 * historyRows (creating it, or adding the person columns to an older one), signs the entry with
 * this program's user and the database's role, and adds one row. entries reads every row, counts
 * the ones entryOfRow rejects, keeps the chosen building's and hands them to settled. record wraps
 * append so that a database failure becomes a notice to the user rather than an exception.
 */
#include "history/historystore.h"
#include "db/recordset.h"
#include "ui/seam.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace history {

namespace {

// The order must match the Result enum: rowOf stores kResultWords[int(result)] and entryOfRow
// turns the found index back into a Result, so reordering either stores or reads the wrong result,
// and each new Result needs its word here.
const QStringList kResultWords{QStringLiteral("verified"),     QStringLiteral("complete"),
                               QStringLiteral("not verified"), QStringLiteral("not responding"),
                               QStringLiteral("cancelled"),    QStringLiteral("not understood"),
                               QStringLiteral("in progress"),  QStringLiteral("interrupted"),
                               QStringLiteral("not found")};


// A logical table of the building database. Its leading blank keeps it
// apart from every building's tables: a building's name has no blank at
// either end, and its other tables start with "Settings:" or "SpecialCodes:".
const QString kHistoryTable = QStringLiteral(" History");
const QStringList kHistoryColumns{QStringLiteral("Time"),       QStringLiteral("Building"),
                                  QStringLiteral("DataSet"),    QStringLiteral("Direction"),
                                  QStringLiteral("Result"),     QStringLiteral("Record"),
                                  QStringLiteral("Via"),        QStringLiteral("ChangesOnly"),
                                  QStringLiteral("FullState"),  QStringLiteral("Values"),
                                  QStringLiteral("User"),       QStringLiteral("Role")};
// The columns of a history made before the person was kept.
constexpr int kFirstColumns = 10;

// The history's record set; null when the file has none yet and `create` is
// false. One made before the person was kept gains their columns at the next
// entry; its rows hold nothing there.
std::unique_ptr<db::Recordset> historyRows(db::Database &database, bool create)
{
    // With `create` false a database without the table is left untouched, so only reading the
    // history never writes to it.
    if (!database.walkTo(kHistoryTable)) {
        if (!create)
            return nullptr;
        database.createTable({kHistoryTable, kHistoryColumns, QString(), QString()});
    }
    std::unique_ptr<db::Recordset> rows = database.openRecordset(kHistoryTable);
    // An older table has ten columns: 10 < 12, so mid(10) adds User and Role. The open record set
    // is let go before the table is altered, and a fresh one is opened so that it has all twelve.
    if (create && rows->columnCount() < kHistoryColumns.size()) {
        rows.reset();
        database.addColumns(kHistoryTable, kHistoryColumns.mid(kFirstColumns));
        rows = database.openRecordset(kHistoryTable);
    }
    return rows;
}

} // namespace

QString unreadableRows(int count)
{
    return count == 1 ? QStringLiteral("1 entry of the programming history could not be read.")
                      : QStringLiteral("%1 entries of the programming history could not be read.").arg(count);
}

QVariantList rowOf(const Entry &entry)
{
    // Time is stored in UTC with milliseconds and the flags as 1 or 0. The values go in as a
    // compact JSON array so each value keeps its own bounds whatever characters it holds.
    return {entry.time.toUTC().toString(Qt::ISODateWithMs),
            entry.building,
            entry.dataSet,
            directionWord(entry.direction),
            kResultWords[int(entry.result)],
            entry.record,
            entry.via,
            entry.changesOnly ? 1 : 0,
            entry.fullState ? 1 : 0,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entry.values)).toJson(QJsonDocument::Compact)),
            entry.user,
            entry.role};
}

std::optional<Entry> entryOfRow(const QVariantList &row)
{
    // entries pads an older ten-column row with null values, so it passes this check with an empty
    // user and role.
    if (row.size() != kHistoryColumns.size())
        return std::nullopt;
    Entry e;
    e.time = QDateTime::fromString(row[0].toString(), Qt::ISODateWithMs);
    e.building = row[1].toString();
    e.dataSet = row[2].toString();
    const QString direction = row[3].toString();
    // An unknown word gives -1, which the check below rejects.
    const qsizetype result = kResultWords.indexOf(row[4].toString());
    bool recordOk = false;
    e.record = row[5].toInt(&recordOk);
    e.via = row[6].toString();
    e.changesOnly = row[7].toInt() == 1;
    e.fullState = row[8].toInt() == 1;
    e.user = row[10].toString();
    e.role = row[11].toString();
    QJsonParseError error;
    const QJsonDocument values = QJsonDocument::fromJson(row[9].toString().toUtf8(), &error);
    const bool knownSet =
        e.dataSet == kSettings || e.dataSet == kCodes || e.dataSet == kTenants || e.dataSet == kConnection;
    std::optional<Direction> known;
    for (const Direction d : {Direction::Write, Direction::Read, Direction::Connect})
        if (direction == directionWord(d))
            known = d;
    // A connection data set must come with Connect and Connect only with it. A negative or
    // non-numeric record, an unknown direction, data set or result, an invalid time, an empty
    // building or values that are not a JSON array each make the whole row unreadable.
    if (!e.time.isValid() || e.building.isEmpty() || !knownSet || result < 0 || !recordOk || e.record < 0 ||
        !known || (e.dataSet == kConnection) != (*known == Direction::Connect) ||
        error.error != QJsonParseError::NoError || !values.isArray())
        return std::nullopt;
    e.direction = *known;
    e.result = Result(result);
    // A single non-string element rejects the row rather than dropping just that value.
    for (const QJsonValue &value : values.array()) {
        if (!value.isString())
            return std::nullopt;
        e.values << value.toString();
    }
    return e;
}

void HistoryStore::append(const Entry &entry)
{
    const std::unique_ptr<db::Recordset> rows = historyRows(m_database, true);
    // Every entry says who made it: this program's user, and the role it signed in to a server as.
    Entry signedEntry = entry;
    // Whatever user and role the caller put in the entry are replaced here.
    signedEntry.user = systemUserName();
    signedEntry.role = m_database.role();
    const QVariantList values = rowOf(signedEntry);
    rows->addNew();
    // Every column is written as text, so the record 3 and the flags go in as "3" and "1", and
    // entryOfRow's toInt reads them back.
    for (int column = 0; column < values.size(); ++column)
        rows->setValue(column, values[column].toString());
    rows->update();
}

HistoryStore::Listing HistoryStore::entries(const QString &building)
{
    Listing listing;
    // A database with no history gives an empty listing with nothing unreadable.
    const std::unique_ptr<db::Recordset> rows = historyRows(m_database, false);
    if (!rows)
        return listing;
    QList<Entry> oldestFirst; // in order of addition
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        QVariantList row;
        for (int column = 0; column < kHistoryColumns.size(); ++column)
            row << (column < rows->columnCount() ? rows->value(column) : QVariant());
        const std::optional<Entry> entry = entryOfRow(row);
        if (!entry)
            ++listing.unreadable;
        else if (building.isEmpty() || entry->building == building)
            oldestFirst << *entry;
    }
    // Filtering by building happens first, so settled pairs starts with ends within that
    // building's entries only.
    listing.entries = settled(oldestFirst);
    return listing;
}

void record(db::Database &database, const Entry &entry)
{
    // A read-only database gets its own notice and any other database error gets kNotRecorded;
    // neither is rethrown, since the transfer has already happened.
    try {
        HistoryStore(database).append(entry);
    } catch (const db::ReadOnly &) {
        ui::notice(db::kReadOnlyText);
    } catch (const db::DbError &) {
        ui::notice(kNotRecorded);
    }
}

} // namespace history
