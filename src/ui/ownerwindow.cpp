/*
 * An active window that is visible and not minimized wins; otherwise the window last given to
 * setCurrentWindow, held by QPointer so it reads null once deleted.
 */
#include "ui/ownerwindow.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {
QPointer<QWidget> g_current;
}

void setCurrentWindow(QWidget *window) { g_current = window; }

QWidget *ownerWindow()
{
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && !active->isMinimized())
        return active;
    return g_current ? g_current.data() : active;
}

} // namespace ui
