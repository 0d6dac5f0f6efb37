#pragma once
// The one Save / Save As / Print / Open flow of the three reports. Every
// failure of a file, the setup file or the printer ends the handler silently,
// except the messages the flow names.
#include "reports/report.h"

class QPrinter;

namespace reports {

inline const QString kReportFilter = QStringLiteral("Text documents (*.txt)|*.txt|");
// So a report saved under a name typed without an extension is listed by Open.
inline const QString kReportSuffix = QStringLiteral("txt");

QString reportFolder();

void save(const Report &report);
void saveAs(const Report &report);
void print(const Report &report);
// Chooses a saved report and shows it in the viewer.
void open();

// Prints lines in order (courier, the size and weight each line asks for),
// starting new pages as needed.
bool printLines(QPrinter &printer, const QList<PrintLine> &lines);

} // namespace reports
