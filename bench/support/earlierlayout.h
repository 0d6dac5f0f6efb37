#pragma once
// The large database again, as the release before the fixed schema laid it
// out (one SQL table per logical table, 1 KB pages), for timing the upgrade.
// Its schema holds that release's own statements, its tables and indexes
// laid down page by page (support/pagewriter.h): through the engine, 60,000
// of them took ten minutes. Made once per size and kept.
#include <QString>

namespace bench {

QString earlierLayoutDatabase(int buildings);

// Writes such a file of `buildings` buildings at `path`, which must not exist.
void writeEarlierLayout(const QString &path, int buildings);

} // namespace bench
