/*
 * Turns a network address into text and checks the text a person or script gives for one.
 * checkNetworkFields judges the Connect screen's two boxes. parseHostPort splits one HOST:PORT
 * string, then holds both parts to the same check, so the two ways in accept the same addresses.
 */
#include "link/networkaddress.h"

namespace comm {

QString describe(const NetworkAddress &address)
{
    // A host with a colon is an IPv6 address; brackets keep its colons apart from the port's, so
    // "::1" with 4001 gives "[::1]:4001".
    const QString host = address.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + address.host + QLatin1Char(']')
                                                                 : address.host;
    return host + QLatin1Char(':') + QString::number(address.port);
}

namespace {

std::optional<quint16> portNumber(const QString &text)
{
    // Five characters at most keeps toInt far from overflow; "99999" still fits and is refused by
    // the range below.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    // isDigit also accepts digits of other scripts, which toInt would not read, so only ASCII 0 to
    // 9 pass.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

std::optional<AddressProblem> checkNetworkFields(const QString &host, const QString &port)
{
    const QString name = host.trimmed();
    if (name.isEmpty())
        return AddressProblem{AddressProblem::Host, kHostMissing};
    for (QChar c : name)
        if (c.isSpace())
            return AddressProblem{AddressProblem::Host, kHostBlanks};
    if (!portNumber(port.trimmed()))
        return AddressProblem{AddressProblem::Port, kPortRange};
    return std::nullopt;
}

std::optional<NetworkAddress> parseHostPort(const QString &text)
{
    QString host;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        // For "[::1]:4001", close is 4, so the host is "::1" and the port "4001".
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0 || text.indexOf(QLatin1Char(':')) != colon)
            return std::nullopt; // a bare IPv6 address is ambiguous without brackets
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    // Blanks around either part are refused here rather than trimmed, so the port that passed is
    // the text portNumber reads below.
    if (checkNetworkFields(host, port) || host != host.trimmed() || port != port.trimmed())
        return std::nullopt;
    return NetworkAddress{host, *portNumber(port), false};
}

} // namespace comm
