#pragma once
// The user's desktop settings file (QSettings' usual place for this program):
// what a person chose that should outlast the run but belongs to no
// building database, such as the windows' sizes. Never setup.txt or
// tarvix.ini, which travel with the application folder. The program turns it
// on; tests that drive screens leave it off, so no run reads what an earlier
// one left behind.
#include <QSettings>

#include <memory>

namespace app {

void useDesktopSettings(bool on);
// Null while it is off.
std::unique_ptr<QSettings> desktopSettings();

} // namespace app
