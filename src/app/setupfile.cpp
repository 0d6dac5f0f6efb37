#include "app/setupfile.h"
#include "app/savedfile.h"
#include "app/numericreading.h"

#include <QDir>
#include <QFile>
#include <QList>

namespace app {

namespace {

// Both lines as stored, without their line ends; nullopt when the file cannot
// be opened. Kept as bytes, so a rewrite hands the line it does not change
// back exactly, whatever its encoding.
std::optional<QList<QByteArray>> readRawLines(const QString &appFolder)
{
    QFile file(setupFilePath(appFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // setup.txt is two short lines; anything far larger is not one.
    const QByteArray bytes = file.read(64 * 1024);
    if (bytes.isEmpty())
        return QList<QByteArray>{};
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

QByteArray rawLine(const std::optional<QList<QByteArray>> &lines, int index)
{
    return lines && lines->size() > index ? lines->at(index) : QByteArray();
}

QString line(const std::optional<QList<QByteArray>> &lines, int index)
{
    return QString::fromUtf8(rawLine(lines, index));
}

bool writeLines(const QString &appFolder, const QByteArray &line1, const QByteArray &line2)
{
    return saveWhole(setupFilePath(appFolder), line1 + "\r\n" + line2 + "\r\n").isEmpty();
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
    const auto lines = readRawLines(appFolder);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return commPortOfLine(line(lines, 0));
}

bool repairSetupFile(const QString &appFolder)
{
    QByteArray report = rawLine(readRawLines(appFolder), 1);
    if (report.isEmpty())
        report = defaultReportPath(appFolder).toUtf8();
    const bool written = writeLines(appFolder, (kCommPortPrefix + QLatin1Char('1')).toUtf8(), report);
    // The folder may already be there; that is as good as making it.
    QDir(appFolder).mkpath(QStringLiteral("Saved"));
    return written;
}

std::optional<QString> readReportPath(const QString &appFolder)
{
    const auto lines = readRawLines(appFolder);
    if (!lines)
        return std::nullopt;
    return line(lines, 1);
}

bool rewriteCommPort(const QString &appFolder, int port)
{
    return writeLines(appFolder, (kCommPortPrefix + QString::number(port)).toUtf8(), rawLine(readRawLines(appFolder), 1));
}

bool rewriteReportPath(const QString &appFolder, const QString &reportPath)
{
    return writeLines(appFolder, rawLine(readRawLines(appFolder), 0), reportPath.toUtf8());
}

} // namespace app
