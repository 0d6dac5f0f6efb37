#pragma once
// A font whose characters all advance by the same width, for text that lines
// up columns with blanks. What a font calls itself (fixed pitch or not) is not
// trusted: the advances of the characters shown are measured.
#include <QFont>
#include <QString>

namespace ui {

// True when every character of `shown` (line breaks and tabs aside) has the
// same advance in `font`, as drawn, fallback fonts included.
bool hasEqualAdvances(const QFont &font, const QString &shown);

// The printable ASCII characters, what the lists and help texts show.
QString printableAscii();

// The system's fixed font, else "DejaVu Sans Mono", "Liberation Mono",
// "Courier", whichever first gives `shown` equal advances, in the point size
// of `like`. When none does, the system's fixed font.
QFont equalAdvanceFont(const QFont &like, const QString &shown = printableAscii());

} // namespace ui
