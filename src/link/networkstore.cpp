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
    if (rows->eof() || rows->columnCount() <= Rfc2217)
        return std::nullopt;
    const QString host = rows->text(Host);
    const QString port = rows->text(Port);
    if (checkNetworkFields(host, port))
        return std::nullopt;
    return NetworkAddress{host.trimmed(), quint16(port.trimmed().toUInt()), rows->text(Rfc2217) == QLatin1String("1")};
}

void saveNetworkAddress(db::Database &database, const QString &building, const NetworkAddress &address)
{
    const QString table = networkTableName(building);
    db::Transaction transaction(database);
    if (!database.walkTo(table))
        database.createTable({table, db::kNetworkColumns, {}, {}});
    const std::unique_ptr<db::Recordset> rows = database.openRecordset(table);
    if (rows->eof())
        rows->addNew();
    else
        rows->edit();
    rows->setValue(Host, address.host);
    rows->setValue(Port, QString::number(address.port));
    rows->setValue(Rfc2217, address.rfc2217 ? QStringLiteral("1") : QStringLiteral("0"));
    rows->update();
    transaction.commit();
}

} // namespace comm
