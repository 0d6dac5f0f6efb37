#pragma once
// A building database on a PostgreSQL server, named as
// postgresql://USER@HOST[:PORT]/DBNAME[?sslmode=MODE[&sslrootcert=FILE]]. No
// password is ever part of it: the client library finds one in PGPASSWORD or
// ~/.pgpass. A HOST beginning with a slash (written %2F) is the folder of the
// server's Unix socket.
#include <QString>

#include <optional>

namespace db {

struct ServerAddress {
    QString user;
    QString host;
    int port = 5432;
    QString database;
    QString sslMode;     // the client library's sslmode; empty: PGSSLMODE, else by host (serverSslMode)
    QString sslRootCert; // the certificate authorities to check the server by; empty: the library's own
};

// The sslmode values the client library knows.
bool isSslMode(const QString &mode);

// True for the folder of a Unix socket and for this computer's own loopback
// names: nothing crosses a network to reach them.
bool isLocalHost(const QString &host);

// The sslmode a connection asks for: the address's own, else PGSSLMODE
// (`environment`, when it is a mode the library knows), else "prefer" for a
// local host and "require" for any other, so a server across a network is
// never reached in the clear.
QString serverSslMode(const ServerAddress &address, const QString &environment);

// The client library's connect options for the address (QPSQL's form:
// key=value pairs joined by ";"), TLS as serverSslMode says.
QString serverConnectOptions(const ServerAddress &address, const QString &environment);

// True for any text naming a server rather than a file.
bool isServerAddress(const QString &text);

// The parts of a server address; empty when the text is no well-formed one
// (a password in it is refused too, so it cannot end up in a file or a trace).
std::optional<ServerAddress> parseServerAddress(const QString &text);

// The address written back, for the key of a connection and for messages.
QString serverAddressText(const ServerAddress &address);

} // namespace db
