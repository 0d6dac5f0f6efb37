#pragma once
// The program from the moment its application object exists to its end:
// the application folder, the line trace, the seam, the screens and the
// sign-on, then the event loop and an orderly close.
#include <QApplication>

namespace program {

int runProgram(QApplication &application);

} // namespace program
