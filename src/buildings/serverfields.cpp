/*
 * Turns the server window's entries into a db::ServerAddress and back. serverAddressOf checks, in
 * order, that every entry is present, that the port is in range and that the address text reads
 * back the same, and returns the first problem as a message. fieldsOf goes the other way to fill
 * the boxes.
 */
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
    // For example, "5432" is whole and in range, "54x" is not whole, and "0" or "70000" is out of
    // range.
    const int number = port.toInt(&whole);
    if (!whole || number < 1 || number > 65535)
        return QStringLiteral("The Port entry must be from 1 to 65535");
    // The address is what is remembered and opened: it must read back the same.
    // Unticked, the host decides (db/serveraddress.h): TLS for anything across a network.
    const QString mode = !fields.encrypted ? QString() : fields.verified ? QStringLiteral("verify-full")
                                                                         : QStringLiteral("require");
    // The root certificate is carried only together with a TLS mode.
    const db::ServerAddress address{user, host, number, database, mode, mode.isEmpty() ? QString() : fields.rootCert};
    const std::optional<db::ServerAddress> back = db::parseServerAddress(db::serverAddressText(address));
    // If the text form does not parse back to the same host, user and database, the entries are
    // refused.
    if (!back || back->host != host || back->user != user || back->database != database)
        return QStringLiteral("The server entries may not hold control characters");
    return address;
}

ServerFields fieldsOf(const db::ServerAddress &address)
{
    // Any verify- mode ticks both boxes, and require ticks only Encrypted. For example, verify-ca
    // shows both ticked and is saved again as verify-full; any other mode leaves both unticked.
    const bool verified = address.sslMode.startsWith(QLatin1String("verify-"));
    return {address.host,     QString::number(address.port), address.database,   address.user,
            verified || address.sslMode == QLatin1String("require"), verified, address.sslRootCert};
}

} // namespace buildings
