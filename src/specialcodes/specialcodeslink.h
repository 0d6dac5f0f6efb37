#pragma once
// The special codes' two exchanges with the connected controller. A failure of
// the line itself throws comm::LinkError; a controller that answers wrongly or
// not at all is an outcome, not a failure.
#include "link/controllerlink.h"
#include "specialcodes/specialcodes.h"

namespace specialcodes {

// Sends "EW" with the codes and reads the 3-character reply; true only when it
// is exactly "OK" and a carriage return.
bool sendCodes(comm::ControllerLink &line, const Codes &codes);

// Sends "ER" and decodes the (up to) 37 characters that arrive within the
// command time-out; silence gives six empty codes.
Codes readCodes(comm::ControllerLink &line);

} // namespace specialcodes
