#pragma once
// Puts a FieldRule to work on a line edit: refused keys are swallowed and their
// message shown, over-long text (typed or pasted) is cut back with its message,
// and after either message the focus is back in the box.
#include "ui/fieldrule.h"

class QLineEdit;

namespace ui {

void bindFieldRule(QLineEdit *box, FieldRule rule);

} // namespace ui
