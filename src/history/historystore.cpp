#include "history/historystore.h"
#include "ui/seam.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace history {

namespace {

const QStringList kResultWords{QStringLiteral("verified"), QStringLiteral("complete"),
                               QStringLiteral("not verified"), QStringLiteral("not responding"),
                               QStringLiteral("cancelled")};

const QString kColumns = QStringLiteral(
    "time, building, data_set, direction, result, record, via, changes_only, full_state, \"values\"");

void ensureTable(db::Database &database)
{
    database.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "time TEXT, building TEXT, data_set TEXT, direction TEXT, result TEXT, "
                                 "record INTEGER, via TEXT, changes_only INTEGER, full_state INTEGER, \"values\" TEXT)"));
}

} // namespace

QString unreadableRows(int count)
{
    return count == 1 ? QStringLiteral("1 entry of the programming history could not be read.")
                      : QStringLiteral("%1 entries of the programming history could not be read.").arg(count);
}

QVariantList rowOf(const Entry &entry)
{
    return {entry.time.toUTC().toString(Qt::ISODateWithMs),
            entry.building,
            entry.dataSet,
            directionWord(entry.direction),
            kResultWords[int(entry.result)],
            entry.record,
            entry.via,
            entry.changesOnly ? 1 : 0,
            entry.fullState ? 1 : 0,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entry.values)).toJson(QJsonDocument::Compact))};
}

std::optional<Entry> entryOfRow(const QVariantList &row)
{
    if (row.size() != 10)
        return std::nullopt;
    Entry e;
    e.time = QDateTime::fromString(row[0].toString(), Qt::ISODateWithMs);
    e.building = row[1].toString();
    e.dataSet = row[2].toString();
    const QString direction = row[3].toString();
    const qsizetype result = kResultWords.indexOf(row[4].toString());
    bool recordOk = false;
    e.record = row[5].toInt(&recordOk);
    e.via = row[6].toString();
    e.changesOnly = row[7].toInt() == 1;
    e.fullState = row[8].toInt() == 1;
    QJsonParseError error;
    const QJsonDocument values = QJsonDocument::fromJson(row[9].toString().toUtf8(), &error);
    const bool knownSet = e.dataSet == kSettings || e.dataSet == kCodes || e.dataSet == kTenants;
    if (!e.time.isValid() || e.building.isEmpty() || !knownSet || result < 0 || !recordOk || e.record < 0 ||
        (direction != directionWord(Direction::Write) && direction != directionWord(Direction::Read)) ||
        error.error != QJsonParseError::NoError || !values.isArray())
        return std::nullopt;
    e.direction = direction == directionWord(Direction::Write) ? Direction::Write : Direction::Read;
    e.result = Result(result);
    for (const QJsonValue &value : values.array()) {
        if (!value.isString())
            return std::nullopt;
        e.values << value.toString();
    }
    return e;
}

void HistoryStore::append(const Entry &entry)
{
    ensureTable(m_database);
    m_database.exec(QStringLiteral("INSERT INTO history (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns),
                    rowOf(entry));
}

HistoryStore::Listing HistoryStore::entries(const QString &building)
{
    ensureTable(m_database);
    QSqlQuery query = building.isEmpty()
                          ? m_database.exec(QStringLiteral("SELECT %1 FROM history ORDER BY id DESC").arg(kColumns))
                          : m_database.exec(
                                QStringLiteral("SELECT %1 FROM history WHERE building = ? ORDER BY id DESC").arg(kColumns),
                                {building});
    Listing listing;
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < 10; ++column)
            row << query.value(column);
        if (const std::optional<Entry> entry = entryOfRow(row))
            listing.entries << *entry;
        else
            ++listing.unreadable;
    }
    return listing;
}

void record(db::Database &database, const Entry &entry)
{
    try {
        HistoryStore(database).append(entry);
    } catch (const db::DbError &) {
        ui::notice(kNotRecorded);
    }
}

} // namespace history
