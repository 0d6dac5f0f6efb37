#pragma once
// The program's own icon, the one the desktop entry names, for its windows.
#include <QIcon>

namespace app {

inline const QString kDesktopId = QStringLiteral("com.tarvix.RemoteProgrammer");

// Every size the icon theme gets, from the program's resources.
QIcon programIcon();

} // namespace app
