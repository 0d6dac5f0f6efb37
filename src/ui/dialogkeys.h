#pragma once
// Keys and window behaviour that the screens share. The screens are main
// windows, where Qt gives Enter no meaning; these put back what a person
// expects of a button and of a small dialog.
#include <functional>

class QAbstractButton;
class QWidget;

namespace ui {

// Every push button of `window` that exists now takes Return and keypad
// Enter as it takes Space: pressing either clicks the focused button.
void pressButtonsOnEnter(QWidget *window);

// Gives a small screen the look and keys of a dialog: a title bar with a
// close button only, modal to the window that was active when it opens (to
// the whole program when no such window is showing), Escape runs `onEscape`
// and an Enter that no control took presses `defaultButton` (may be null).
// Also does what pressButtonsOnEnter does.
void makeDialog(QWidget *window, QAbstractButton *defaultButton, std::function<void()> onEscape);

} // namespace ui
