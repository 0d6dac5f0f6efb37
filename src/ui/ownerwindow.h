#pragma once
// The window a message, a question or a file dialog belongs to. The active
// window when there is one; otherwise the screen most recently put up, even
// while it is still loading (a screen re-created by Apply has no active
// window for a moment, and a box without an owner lands in the middle of the
// display, over whatever window happens to be there).
class QWidget;

namespace ui {

void setCurrentWindow(QWidget *window);
QWidget *ownerWindow();

} // namespace ui
