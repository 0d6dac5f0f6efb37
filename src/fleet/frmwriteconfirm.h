#pragma once
// The confirmation of a write to many: one line per building saying what it
// is sent, and Write or Cancel. True when the person chose Write.
#include <QStringList>

class QWidget;

namespace fleet {

bool confirmWrite(const QStringList &lines, QWidget *owner);

} // namespace fleet
