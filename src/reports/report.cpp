/*
 * Formats report dates in the system locale and turns report lines into UTF-8 file bytes, each
 * line ending in CR LF.
 */
#include "reports/report.h"

#include <QLocale>

namespace reports {

QString shortDate(const QDate &date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

QByteArray fileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

} // namespace reports
