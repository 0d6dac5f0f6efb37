#include "buildings/serverfields.h"

namespace buildings {

std::variant<db::ServerAddress, QString> serverAddressOf(const ServerFields &fields)
{
    const QString host = fields.host.trimmed();
    const QString port = fields.port.trimmed();
    const QString database = fields.database.trimmed();
    const QString user = fields.user.trimmed();
    if (host.isEmpty() || port.isEmpty() || database.isEmpty() || user.isEmpty())
        return QStringLiteral("Data must be present in all fields");
    bool whole = false;
    const int number = port.toInt(&whole);
    if (!whole || number < 1 || number > 65535)
        return QStringLiteral("The Port entry must be from 1 to 65535");
    // The address is what is remembered and opened: it must read back the same.
    const db::ServerAddress address{user, host, number, database};
    const std::optional<db::ServerAddress> back = db::parseServerAddress(db::serverAddressText(address));
    if (!back || back->host != host || back->user != user || back->database != database)
        return QStringLiteral("The server entries may not hold control characters");
    return address;
}

ServerFields fieldsOf(const db::ServerAddress &address)
{
    return {address.host, QString::number(address.port), address.database, address.user};
}

} // namespace buildings
