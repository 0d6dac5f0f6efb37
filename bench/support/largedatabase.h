#pragma once
// The large database the benchmarks share: N buildings in Main (3N + 1
// tables) made through the database layer, the last with a full list of 250
// tenants. Making it takes minutes (each new table costs the engine a pass
// over the whole schema), so it is made once per size and kept.
#include <QString>

namespace bench {

// The folder kept between runs: TARVIX_BENCH_DIR, else tarvix-bench in the temporary folder.
QString keptFolder();

// The path of the database with `buildings` buildings, made first if missing.
QString largeDatabase(int buildings);

QString buildingName(int number);

} // namespace bench
