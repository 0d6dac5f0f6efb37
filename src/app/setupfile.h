#pragma once
// setup.txt in the application folder: line 1 "CommPort=" and the port number,
// line 2 the report file path. Read tolerant of LF or CR LF; always written
// whole, with CR LF, through a temporary file renamed over the old one, and
// every rewrite keeps the line it does not change.
#include <QString>

#include <optional>

namespace app {

inline const QString kSetupFileName = QStringLiteral("setup.txt");
inline const QString kCommPortPrefix = QStringLiteral("CommPort=");

// The port of a first line: the number after the prefix (no digits give 0);
// empty when it does not fit a 16-bit integer.
std::optional<qint16> commPortOfLine(const QString &line);

QString setupFilePath(const QString &appFolder);
QString defaultReportPath(const QString &appFolder);

// The port from line 1; empty when the file is missing, unreadable, empty or
// its number does not fit, which calls for repairSetupFile.
std::optional<qint16> readCommPort(const QString &appFolder);

// Writes "CommPort=1" and the report line (an existing line 2 is kept, a
// missing one becomes the default report path) and makes the Saved folder.
bool repairSetupFile(const QString &appFolder);

// Line 2, the report file path; empty when the file cannot be read.
std::optional<QString> readReportPath(const QString &appFolder);

bool rewriteCommPort(const QString &appFolder, int port);
bool rewriteReportPath(const QString &appFolder, const QString &reportPath);

} // namespace app
