#include "cli/output.h"

#include "cli/progress.h"
#include "cli/status.h"

#include <QSaveFile>

#include <cstdio>
#include <unistd.h>

namespace cli {

void fail(int status, const QString &message) { throw Failure{status, message}; }

void say(const QString &text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr); }

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    writeOut(bytes);
}

// Written through a temporary file, so a failed write never leaves half a file.
void saveFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(kRefused, QStringLiteral("%1 could not be written").arg(path));
}

tenants::TransferProgress progressLine(const QString &what, int total)
{
    const app::Progress line = progressLine();
    if (!line)
        return {};
    return [line, what, total](int done) { line(done, total, what); };
}

} // namespace cli
