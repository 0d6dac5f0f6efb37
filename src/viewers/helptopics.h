#pragma once
#include "reports/report.h"

#include <QString>

namespace viewers {

// The help file of the screen named by CurrentScreen ("helpsettings.txt" for
// "Settings"); empty for a name that has none.
QString helpFileName(const QString &screenName);

// Where a help file is read: the application folder's "help files", else the
// copy beside the program, else an installed copy's shared "help" folder.
QString helpFilePath(const QString &fileName);
QString helpFilePath(const QString &fileName, const QString &executableFolder);

// The text the viewer holds, written back with the line end every saved
// report uses: CR LF after every line, the last one included.
QByteArray viewerFileBytes(const QString &text);

// The printout of a stored file: six empty lines, then each of its lines
// after nine blanks.
QList<reports::PrintLine> storedFilePrintLines(const QByteArray &stored);

} // namespace viewers
