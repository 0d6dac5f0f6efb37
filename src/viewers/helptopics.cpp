/*
 * Maps a screen name to its help file and finds that file in one of three folders. It also
 * converts between the viewer's text and the CR LF layout of stored files. helpFilePath tries the
 * application folder, then the executable's folder, then an installed copy's data folder. The
 * one-argument form supplies the running executable's folder. viewerFileBytes is the save side and
 * storedFilePrintLines the print side of the file viewer.
 */
#include "viewers/helptopics.h"
#include "app/appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace viewers {

QString helpFileName(const QString &screenName)
{
    // Built once on first call. Keys match case-sensitively, and value() gives an empty QString
    // for any name not listed.
    static const QHash<QString, QString> files{
        {QStringLiteral("BldgSelect"), QStringLiteral("helpbldgselect.txt")},
        {QStringLiteral("Settings"), QStringLiteral("helpsettings.txt")},
        {QStringLiteral("SpecialCodes"), QStringLiteral("helpspecial.txt")},
        {QStringLiteral("TenantList"), QStringLiteral("helptenantlist.txt")},
        {QStringLiteral("Transmit"), QStringLiteral("helptransmit.txt")},
        {QStringLiteral("NotFound"), QStringLiteral("helpnotfound.txt")},
        {QStringLiteral("Connect"), QStringLiteral("helpconnect.txt")},
    };
    return files.value(screenName);
}

QString helpFilePath(const QString &fileName, const QString &executableFolder)
{
    const QString folder = QStringLiteral("help files/");
    const QString own = QDir(app::appFolder()).filePath(folder + fileName);
    if (QFileInfo::exists(own))
        return own;
    const QString beside = QDir(executableFolder).filePath(folder + fileName);
    const QString installed = app::installedDataFolder(executableFolder);
    // With no installed data folder, the path beside the program is returned even when that file
    // is missing, so the caller's open fails and shows nothing.
    if (QFileInfo::exists(beside) || installed.isEmpty())
        return beside;
    // The installed copy uses a "help" folder rather than "help files", and this path is returned
    // without checking that it exists.
    return installed + QStringLiteral("/help/") + fileName;
}

QString helpFilePath(const QString &fileName)
{
    return helpFilePath(fileName, QCoreApplication::applicationDirPath());
}

QByteArray viewerFileBytes(const QString &text)
{
    QString withLineEnds = text;
    withLineEnds.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Every line, the last one included, ends in CR LF. "a\nb" becomes "a\r\nb\r\n", and empty
    // text becomes a lone "\r\n".
    return (withLineEnds + QStringLiteral("\r\n")).toUtf8();
}

QList<reports::PrintLine> storedFilePrintLines(const QByteArray &stored)
{
    // Six default PrintLines make the blank top of the page.
    QList<reports::PrintLine> lines(6);
    QStringList texts = QString::fromUtf8(stored).split(QLatin1Char('\n'));
    // split() always returns at least one element. So empty input gives [""], which is dropped
    // here, and the printout is only the six blank lines.
    if (texts.last().isEmpty())
        texts.removeLast(); // the final line end starts no further line
    for (QString &text : texts) {
        // Files with CR LF or bare LF endings print alike.
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        lines << reports::PrintLine{reports::spaces(9) + text};
    }
    return lines;
}

} // namespace viewers
