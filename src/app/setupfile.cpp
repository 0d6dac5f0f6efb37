#include "app/setupfile.h"
#include "app/numericreading.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace app {

namespace {

// Both lines as read; nullopt when the file cannot be opened.
std::optional<QStringList> readLines(const QString &appFolder)
{
    QFile file(setupFilePath(appFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // setup.txt is two short lines; anything far larger is not one.
    const QByteArray bytes = file.read(64 * 1024);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (bytes.isEmpty())
        lines.clear();
    return lines;
}

bool writeLines(const QString &appFolder, const QString &line1, const QString &line2)
{
    QSaveFile file(setupFilePath(appFolder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = (line1 + QStringLiteral("\r\n") + line2 + QStringLiteral("\r\n")).toUtf8();
    return file.write(text) == text.size() && file.commit();
}

QString line(const std::optional<QStringList> &lines, int index)
{
    return lines && lines->size() > index ? lines->at(index) : QString();
}

} // namespace

std::optional<qint16> commPortOfLine(const QString &line)
{
    return toInt16(valueOf(line.mid(kCommPortPrefix.size())));
}

QString setupFilePath(const QString &appFolder) { return QDir(appFolder).filePath(kSetupFileName); }

QString defaultReportPath(const QString &appFolder)
{
    return QDir(appFolder).filePath(QStringLiteral("default.txt"));
}

std::optional<qint16> readCommPort(const QString &appFolder)
{
    const auto lines = readLines(appFolder);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return commPortOfLine(lines->first());
}

bool repairSetupFile(const QString &appFolder)
{
    const auto lines = readLines(appFolder);
    QString report = line(lines, 1);
    if (report.isEmpty())
        report = defaultReportPath(appFolder);
    const bool written = writeLines(appFolder, kCommPortPrefix + QLatin1Char('1'), report);
    // The folder may already be there; that is as good as making it.
    QDir(appFolder).mkpath(QStringLiteral("Saved"));
    return written;
}

std::optional<QString> readReportPath(const QString &appFolder)
{
    const auto lines = readLines(appFolder);
    if (!lines)
        return std::nullopt;
    return line(lines, 1);
}

bool rewriteCommPort(const QString &appFolder, int port)
{
    return writeLines(appFolder, kCommPortPrefix + QString::number(port), line(readLines(appFolder), 1));
}

bool rewriteReportPath(const QString &appFolder, const QString &reportPath)
{
    return writeLines(appFolder, line(readLines(appFolder), 0), reportPath);
}

} // namespace app
