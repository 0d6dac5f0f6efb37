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

// Whether an "ER" reply has the controller's form: 37 characters, the last a
// CR, the keypad's characters in every code.
bool replyUnderstood(const QString &reply);

// Sends "ER" and decodes the reply; silence gives six empty codes, and so
// does a reply not understood, which is counted on the line.
Codes readCodes(comm::ControllerLink &line);

} // namespace specialcodes
