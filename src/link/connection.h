#pragma once
// Reaching the controller on a line: open the comm port (or connect to the
// device server on the network), dial through the modem when a number is
// given, flush what the line holds and check that a controller answers "HI". The connection screen and the command-line tool
// both connect through this, so they open the line the same way.
#include "link/controllerlink.h"

#include <functional>
#include <optional>

namespace comm {

enum class ConnectOutcome {
    Connected,
    NotFound, // the modem refused, or no controller answered; the port is closed
    Ending,   // the program is ending: the caller returns at once
};

// Tells the caller when a wait the user may abandon starts (true) and ends
// (false), also when the line fails during it: the modem's dial, or the
// connection to a device server.
using AbortableWait = std::function<void(bool waiting)>;

// No `dialNumber`: a direct line; otherwise the number as typed (blanks and
// dashes are taken out before it is dialled). Each reply is kept in LastReply.
// Throws LinkError when the port itself fails; the port is then left to the caller.
ConnectOutcome connectController(ControllerLink &line, qint16 commPort, const std::optional<QString> &dialNumber,
                                 const AbortableWait &dialing = {});
// The same handshake with a device server on the network; a name that does not
// resolve, a refused or timed-out connection and an unanswered RFC 2217
// negotiation throw LinkError, as a port that cannot be opened does. A
// connection abandoned during `connecting` is NotFound, as an aborted dial is.
ConnectOutcome connectController(ControllerLink &line, const NetworkAddress &address,
                                 const AbortableWait &connecting = {});

// How the programming history names a line: "Comm 1", or "Modem 5550100";
// a device server "Network host:port".
QString lineDescription(qint16 commPort, const std::optional<QString> &dialNumber);
QString lineDescription(const NetworkAddress &address);

} // namespace comm
