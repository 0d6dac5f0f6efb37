#pragma once
// Text boxes as wide as the values they can hold, and no wider: at the
// screen's minimum size every value shows whole, and a maximised screen does
// not stretch the boxes apart.
#include "ui/fieldrule.h"

#include <QStringList>

class QLineEdit;

namespace ui {

// The width `box` needs to show each of `values` whole, frame and margins included.
int widthShowing(const QLineEdit *box, const QStringList &values);

// The width `box` needs for its longest value: the rule's maximum length of
// its widest allowed character, and each of `alsoShown`.
int widthForRule(const QLineEdit *box, const FieldRule &rule, const QStringList &alsoShown = {});

// Fixes the width of `box` to widthForRule.
void fitWidthToRule(QLineEdit *box, const FieldRule &rule, const QStringList &alsoShown = {});

} // namespace ui
