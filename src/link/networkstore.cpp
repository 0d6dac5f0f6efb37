/*
 * Keeps one row per building in a table named after it: host, port, and an RFC 2217 flag of "1" or
 * "0". A saved address fills the row with a checked host and port. A saved Modem or None way
 * leaves the host empty and puts a word in the port column, which no address check passes.
 * loadReach tries the row as an address first and only then reads the word, so each row gives
 * exactly one answer.
 */
#include "link/networkstore.h"
#include "db/buildingtables.h"
#include "db/recordset.h"

namespace comm {

namespace {
enum Column { Host, Port, Rfc2217 };
}

QString networkTableName(const QString &building) { return db::kNetworkTablePrefix + building; }

std::optional<NetworkAddress> loadNetworkAddress(db::Database &database, const QString &building)
{
    const QString table = networkTableName(building);
    if (!database.walkTo(table))
        return std::nullopt;
    const std::unique_ptr<db::Recordset> rows = database.openRecordset(table);
    // A row with too few columns for the flag counts as nothing remembered, so column Rfc2217 is
    // never read past the row's end.
    if (rows->eof() || rows->columnCount() <= Rfc2217)
        return std::nullopt;
    const QString host = rows->text(Host);
    const QString port = rows->text(Port);
    if (checkNetworkFields(host, port))
        return std::nullopt;
    // The check has passed on these same texts, so the trimmed port is 1 to 65535 and fits
    // quint16; only exactly "1" turns RFC 2217 on.
    return NetworkAddress{host.trimmed(), quint16(port.trimmed().toUInt()), rows->text(Rfc2217) == QLatin1String("1")};
}

namespace {

// A way other than the network is an empty host and its word in the port
// column, which no address check lets through, so the Connect screen sees
// nothing remembered.
const QString kModemWord = QStringLiteral("modem");
const QString kNoneWord = QStringLiteral("none");

void saveRow(db::Database &database, const QString &building, const QString &host, const QString &port, bool rfc2217)
{
    const QString table = networkTableName(building);
    // Making the table and writing its row go into one transaction, committed only after the
    // update.
    db::Transaction transaction(database);
    if (!database.walkTo(table))
        database.createTable({table, db::kNetworkColumns, {}, {}});
    const std::unique_ptr<db::Recordset> rows = database.openRecordset(table);
    // The table holds a single row: an existing one is edited, so saving again replaces the
    // earlier way instead of adding a second row.
    if (rows->eof())
        rows->addNew();
    else
        rows->edit();
    rows->setValue(Host, host);
    rows->setValue(Port, port);
    rows->setValue(Rfc2217, rfc2217 ? QStringLiteral("1") : QStringLiteral("0"));
    rows->update();
    transaction.commit();
}

} // namespace

void saveNetworkAddress(db::Database &database, const QString &building, const NetworkAddress &address)
{
    saveRow(database, building, address.host, QString::number(address.port), address.rfc2217);
}

Reach loadReach(db::Database &database, const QString &building)
{
    if (loadNetworkAddress(database, building))
        return Reach::Network;
    const QString table = networkTableName(building);
    if (!database.walkTo(table))
        return Reach::Unset;
    const std::unique_ptr<db::Recordset> rows = database.openRecordset(table);
    // Reached only when the row is not a usable address; a row with a host that failed the check
    // counts as Unset, not as a way.
    if (rows->eof() || rows->columnCount() <= Rfc2217 || !rows->text(Host).isEmpty())
        return Reach::Unset;
    if (rows->text(Port) == kModemWord)
        return Reach::Modem;
    if (rows->text(Port) == kNoneWord)
        return Reach::None;
    return Reach::Unset;
}

void saveReach(db::Database &database, const QString &building, Reach reach)
{
    // Network and Unset write nothing here; an address is written by saveNetworkAddress.
    if (reach == Reach::Modem || reach == Reach::None)
        saveRow(database, building, QString(), reach == Reach::Modem ? kModemWord : kNoneWord, false);
}

} // namespace comm
