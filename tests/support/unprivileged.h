#pragma once
// File permissions mean nothing to root, who may read and write anywhere, so
// a permission case run as root could never fail. Run as root, this runs the
// named test function once more in a child of this test binary as the
// unprivileged user "nobody" and gives its exit status; run as anyone else it
// gives nothing, and the caller does the work itself.
#include <optional>

namespace testsupport {

std::optional<int> rerunUnprivileged(const char *testFunction);

} // namespace testsupport
