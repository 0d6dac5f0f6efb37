#pragma once
// Where a serial device server listens, and the rules for the text a person
// or a script gives for it.
#include <QString>

#include <optional>

namespace comm {

struct NetworkAddress {
    QString host;
    quint16 port = 0;
    bool rfc2217 = false; // Telnet COM port control; raw TCP otherwise
    bool operator==(const NetworkAddress &) const = default;
};

// "host:port" as the trace, the not-found dialog and messages show it ("[::1]:4001" for IPv6).
QString describe(const NetworkAddress &address);

// A failed check: the message to show and which box it is about.
struct AddressProblem {
    enum Field { Host, Port };
    Field field;
    QString message;
};

// The Connect screen's two boxes: the host (blanks off both ends) and the port.
std::optional<AddressProblem> checkNetworkFields(const QString &host, const QString &port);
// The command line's HOST:PORT (IPv6 in brackets); empty when it is not one.
std::optional<NetworkAddress> parseHostPort(const QString &text);

inline const QString kHostMissing = QStringLiteral("Enter the host name or address of the device server");
inline const QString kHostBlanks = QStringLiteral("A host name cannot contain blanks");
inline const QString kPortRange = QStringLiteral("The network port must be a number from 1 to 65535");
inline const QString kPortKeys = QStringLiteral("Network port entries must be 0 - 9");

} // namespace comm
