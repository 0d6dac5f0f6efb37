/*
 * Holds one file-local flag; while it is on, each desktopSettings call gives a fresh default
 * QSettings.
 */
#include "app/desktopsettings.h"

namespace app {

namespace {
bool g_on = false;
}

void useDesktopSettings(bool on) { g_on = on; }

std::unique_ptr<QSettings> desktopSettings() { return g_on ? std::make_unique<QSettings>() : nullptr; }

} // namespace app
