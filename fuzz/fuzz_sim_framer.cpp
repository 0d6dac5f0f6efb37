// The simulator's command framing fed any bytes in any pieces: it must stay
// within its bound and hand out only whole commands.
#include "fuzzsupport.h"
#include "sim/framer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sim::CommandFramer framer;
    size_t at = 0;
    while (at < size) {
        // The first byte of each piece says how long the piece is.
        const size_t piece = std::min<size_t>(size - at - 1, data[at] % 64);
        const QByteArrayView bytes(reinterpret_cast<const char *>(data + at + 1), qsizetype(piece));
        for (const QByteArray &command : framer.feed(bytes))
            fuzz::require(sim::CommandFramer::match(command) == sim::CommandFramer::Match::Complete,
                          "a command handed out that is not whole");
        fuzz::require(framer.pending() <= sim::CommandFramer::kMaxCommand, "the framer holds too much");
        at += piece + 1;
    }
    return 0;
}
