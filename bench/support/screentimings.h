#pragma once
// Timings through the real screens, offscreen, against whatever database the
// session names (a file or a server): each figure is the median of repeated
// runs, each run from no screen loaded, as a screen shown for the first time.
// A screen that does not do what it is timed doing ends the benchmark.
#include "app/screens.h"

#include <functional>
#include <vector>

namespace bench {

double median(std::vector<double> values);
double millisecondsOf(const std::function<void()> &step);

// Every screen unloaded and registered again.
void startAfresh();
// Runs the queued work until `done` holds; false when it never does.
bool settle(const std::function<bool()> &done);
// Runs the queued work (a reload) until the building screen is a new, loaded instance.
void settleReload(const app::Screen *before);

double medianLoad(app::ScreenId id);
// The same with nothing read yet: every connection closed before each run,
// so the screen opens the database afresh and reads Main from the disk.
double medianColdLoad(app::ScreenId id);
// The building list clicked at its last building (the longest way through
// Main) and at its middle in turn.
double medianListClick();
// Apply of a new building on the building screen, its reload not counted;
// adds buildings `buildings` + 1 to `buildings` + 5.
double medianAdd(int buildings);

} // namespace bench
