/*
 * Runs the write and read exchanges over the controller line and checks the read reply's form
 * before decoding it.
 */
#include "specialcodes/specialcodeslink.h"
#include "link/exchange.h"

namespace specialcodes {

bool sendCodes(comm::ControllerLink &line, const Codes &codes)
{
    return comm::exchange(line, writeMessage(codes), comm::kAcknowledgement.size()) == comm::kAcknowledgement;
}

bool replyUnderstood(const QString &reply)
{
    return comm::replyUnderstood(reply, kReadReplyLength, {{0, kCodeCount * kCodeWidth, comm::kKeypadChars}});
}

Codes readCodes(comm::ControllerLink &line)
{
    const QString reply = comm::exchange(line, kReadCommand, kReadReplyLength);
    // An empty reply decodes to six empty codes. A reply of the wrong form is counted on the line
    // and also yields six empty codes.
    if (reply.isEmpty() || replyUnderstood(reply))
        return decodeReply(reply);
    line.countMisunderstoodExchange();
    return {};
}

} // namespace specialcodes
