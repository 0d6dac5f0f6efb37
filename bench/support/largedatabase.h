#pragma once
// The large database the benchmarks share: N buildings in Main (3N + 1
// logical tables) made through the database layer, the last with a full
// list of 250 tenants. It is made once per size and layout and kept.
#include <QString>

namespace bench {

// The folder kept between runs: TARVIX_BENCH_DIR, else tarvix-bench in the temporary folder.
QString keptFolder();

// The path of the database with `buildings` buildings, made first if missing.
QString largeDatabase(int buildings);

QString buildingName(int number);

} // namespace bench
