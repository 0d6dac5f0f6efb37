#pragma once
// A building database on a PostgreSQL server, named as
// postgresql://USER@HOST[:PORT]/DBNAME. No password is ever part of it: the
// client library finds one in PGPASSWORD or ~/.pgpass. A HOST beginning with
// a slash (written %2F) is the folder of the server's Unix socket.
#include <QString>

#include <optional>

namespace db {

struct ServerAddress {
    QString user;
    QString host;
    int port = 5432;
    QString database;
};

// True for any text naming a server rather than a file.
bool isServerAddress(const QString &text);

// The parts of a server address; empty when the text is no well-formed one
// (a password in it is refused too, so it cannot end up in a file or a trace).
std::optional<ServerAddress> parseServerAddress(const QString &text);

// The address written back, for the key of a connection and for messages.
QString serverAddressText(const ServerAddress &address);

} // namespace db
