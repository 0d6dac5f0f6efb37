#pragma once
// The boxes of the "Open Server Database" window, read into a server
// address, or the message for what is wrong with them.
#include "db/serveraddress.h"

#include <QString>

#include <variant>

namespace buildings {

struct ServerFields {
    QString host;
    QString port;
    QString database;
    QString user;
    bool encrypted = false; // "Require an encrypted connection"
    bool verified = false;  // "verify the server's certificate" under it
    QString rootCert;       // not a box: kept from the address the window opened on
};

// Blanks around each entry are dropped; the port is a whole number 1 to 65535.
std::variant<db::ServerAddress, QString> serverAddressOf(const ServerFields &fields);

// The boxes filled from an address (the window opened on the server in use).
ServerFields fieldsOf(const db::ServerAddress &address);

} // namespace buildings
