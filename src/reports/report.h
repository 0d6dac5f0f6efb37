#pragma once
// A report as the data screens hand it to the shared flow: the lines of the
// file, the lines of the printout, and the few ways the three reports differ.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

struct PrintLine {
    QString text;
    int pointSize = 10;
    bool bold = false;
    friend bool operator==(const PrintLine &, const PrintLine &) = default;
};

struct Report {
    QStringList fileLines;        // each written with CR LF
    QList<PrintLine> printLines;
    QString proposedName;         // offered by Save As: building name and source word
    QString savedThing = QStringLiteral("file"); // "Do you want to save this file to ..."
    bool confirmSaveAs = false;   // Save As also says "Your data has been saved"
};

// "Database" or "Tarvix": where the values on screen came from.
inline QString sourceWord(bool fromDatabase)
{
    return fromDatabase ? QStringLiteral("Database") : QStringLiteral("Tarvix");
}

// The date in the system's short form, as the report headers show it.
QString shortDate(const QDate &date);

// n blanks and n full stops, as the layouts are written.
inline QString spaces(int n) { return QString(n, QLatin1Char(' ')); }
inline QString periods(int n) { return QString(n, QLatin1Char('.')); }

// The report file's bytes: every line followed by CR LF.
QByteArray fileBytes(const QStringList &lines);

} // namespace reports
