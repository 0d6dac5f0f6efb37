#pragma once
// Every wait on the line, in one place.
#include <chrono>

namespace comm {

using std::chrono::milliseconds;

inline constexpr milliseconds kEchoOffTimeout{500};     // "ATE0"
inline constexpr milliseconds kDialTimeout{30000};      // "ATDT" until the modem connects
inline constexpr milliseconds kFlushQuietTime{500};     // input flush: this long without a character
inline constexpr milliseconds kFlushLimit{3000};        // input flush: the line not quiet by then fails
inline constexpr milliseconds kHandshakeTimeout{1000};  // "HI"
inline constexpr milliseconds kCommandTimeout{4000};    // every data command
// A device server on the network: name resolved, connected and, with RFC 2217,
// the far end's port set, all within this.
inline constexpr milliseconds kConnectTimeout{10000};
inline constexpr milliseconds kEndOfSessionDelay{250};  // "BY", then the port closes

// Tests shorten every wait by this factor (production never changes it), so a
// silent controller costs milliseconds instead of seconds.
void setTimeoutScaleForTests(double scale);
milliseconds scaled(milliseconds timeout);

} // namespace comm
