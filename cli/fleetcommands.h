#pragma once
// The commands that work on many buildings' controllers at once.
#include "cli/command.h"

namespace cli {

// write DATASET --all | BUILDING... : the write of one data set to many buildings.
void writeToMany(Context &context, const Invocation &call, const QString &dataSet);

} // namespace cli
