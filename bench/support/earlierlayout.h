#pragma once
// The large database again, as the release before the fixed schema laid it
// out (one SQL table per logical table, 1 KB pages), for timing the upgrade.
// Written with that release's own statements, since today's layer writes
// only today's layout; made once per size and kept, as it takes minutes.
#include <QString>

namespace bench {

QString earlierLayoutDatabase(int buildings);

// Writes such a file of `buildings` buildings at `path`, which must not exist.
void writeEarlierLayout(const QString &path, int buildings);

} // namespace bench
