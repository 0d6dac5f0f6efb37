#include "specialcodes/specialcodeslink.h"
#include "link/exchange.h"

namespace specialcodes {

bool sendCodes(comm::ControllerLink &line, const Codes &codes)
{
    return comm::exchange(line, writeMessage(codes), comm::kAcknowledgement.size()) == comm::kAcknowledgement;
}

Codes readCodes(comm::ControllerLink &line)
{
    return decodeReply(comm::exchange(line, kReadCommand, kReadReplyLength));
}

} // namespace specialcodes
