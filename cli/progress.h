#pragma once
// The progress line tarvix-cli shows for every wait over a second (an
// upgrade, a copy, an import, a transfer, a check of many controllers): on
// standard error, redrawn in place, only when that is a terminal and
// --quiet was not given; nothing at all otherwise.
#include "ui/progress.h"

#include <QString>

namespace cli {

// --quiet: no progress line from now on.
void setQuiet(bool quiet);

// The line for a step: "<what> N of M" (or "<what> N" while M is unknown).
QString progressText(qint64 done, qint64 total, const QString &what);

// A progress that draws the line, at most ten times a second and always at
// the last step, ending it there; never asks to stop. Empty when no one is
// watching, so the work pays nothing for it.
ui::Progress progressLine();

} // namespace cli
