#pragma once
// The commands that work on many buildings' controllers at once.
#include "cli/command.h"

#include <functional>

namespace cli {

// Told after each building of a check or a write to many (none by default):
// how many are done, of how many, and which ended last.
using FleetProgress = std::function<void(int done, int total, const QString &building)>;
FleetProgress &fleetProgress();

// write DATASET --all | BUILDING... : the write of one data set to many buildings.
void writeToMany(Context &context, const Invocation &call, const QString &dataSet);

} // namespace cli
