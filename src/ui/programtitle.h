#pragma once
#include <QString>

namespace ui {
// The title of notices and of questions that have no title of their own.
inline const QString kProgramTitle = QStringLiteral("Tarvix Programmer");
}
