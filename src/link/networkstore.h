#pragma once
// The device server a building's controller was last reached through, kept
// with the building in its database (one row in a table of the program's own,
// made the first time), so the Connect screen offers it again.
#include "db/database.h"
#include "link/networkaddress.h"

#include <optional>

namespace comm {

QString networkTableName(const QString &building);

// None when the building has never been reached over the network, or its row
// does not hold a usable address. Throws db::DbError.
std::optional<NetworkAddress> loadNetworkAddress(db::Database &database, const QString &building);
// Made or replaced in one transaction. Throws db::DbError.
void saveNetworkAddress(db::Database &database, const QString &building, const NetworkAddress &address);

// How a check of many buildings, and a command with no way given, reach a
// building's controller: the device server above, a call through the modem
// on the comm port to the building's phone number, or not at all. Kept in
// the same row, so the Connect screen and the command line agree.
enum class Reach { Unset, Network, Modem, None };
// Throws db::DbError.
Reach loadReach(db::Database &database, const QString &building);
// Modem or None; the address is forgotten. Throws db::DbError.
void saveReach(db::Database &database, const QString &building, Reach reach);

} // namespace comm
