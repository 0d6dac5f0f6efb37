#pragma once
// A data set brought in from CSV: the file checked whole, row by row, under
// the screens' own field rules, and stored only when every row passes.
#include "cli/context.h"
#include "cli/datasets.h"

namespace cli {

void importCsv(Context &context, DataSet set, const Building &b, const QString &file);

} // namespace cli
