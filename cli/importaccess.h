#pragma once
// tarvix-cli import-access SOURCE [--db TARGET]: the program's Access import
// from the command line. Progress goes to standard error when it is a
// terminal, the summary to standard output. The target is --db, else a new
// file beside SOURCE; status 3 when the source cannot be read, 1 when the
// target is refused.
#include "cli/command.h"

namespace cli {

QList<Command> importCommands();

} // namespace cli
