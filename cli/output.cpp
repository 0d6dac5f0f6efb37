#include "cli/output.h"

#include "cli/status.h"

#include "app/savedfile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace cli {

void fail(int status, const QString &message) { throw Failure{status, message}; }

void say(const QString &text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr); }

void writeOut(const QByteArray &bytes)
{
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) || std::fflush(stdout) != 0)
        fail(kRefused, QStringLiteral("The output could not be written: %1.").arg(app::plainCause(errno)));
}

void printLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    writeOut(bytes);
}

void saveFile(const QString &path, const QByteArray &bytes)
{
    if (const QString failed = app::saveWhole(path, bytes); !failed.isEmpty())
        fail(kRefused, app::notWrittenMessage(path, failed));
}

// Progress on standard error, only when a person is watching it.
tenants::TransferProgress progressLine(const QString &what, int total)
{
    if (!isatty(STDERR_FILENO))
        return {};
    return [what, total](int done) {
        std::fprintf(stderr, "\r%s %d of %d", qPrintable(what), done, total);
        if (done == total)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    };
}

} // namespace cli
