#pragma once
// A font in which every character a list or text shows advances alike, for
// what is lined up in columns with blanks. Qt's fixed-pitch flag is not
// trusted for this: some monospaced fonts report false (and are fine), and a
// family name that is not installed falls back to whatever fontconfig picks.
#include <QFont>

namespace ui {

// The characters such lists and texts show: printable ASCII.
bool advancesAlike(const QFont &font);

// `preferred` when its characters advance alike; otherwise the first of the
// system's fixed font and a few common monospaced families that does.
QFont columnFont(const QFont &preferred);

} // namespace ui
