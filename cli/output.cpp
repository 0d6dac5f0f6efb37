/*
 * Holds the output helpers every command uses. Each helper reports trouble by calling fail, which
 * throws a Failure, so a caller either finishes or unwinds to main's catch. There the message is
 * printed and the process exits with the failure's status.
 */
#include "cli/output.h"

#include "cli/progress.h"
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
    // errno is cleared, so the cause reported comes from this write or flush.
    errno = 0;
    // A short write or a failed flush both count as failures.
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
    // saveWhole returns an empty string on success and the failure's cause otherwise.
    if (const QString failed = app::saveWhole(path, bytes); !failed.isEmpty())
        fail(kRefused, app::notWrittenMessage(path, failed));
}

tenants::TransferProgress progressLine(const QString &what, int total)
{
    const ui::Progress line = progressLine();
    // An empty transfer progress is returned when there is no line, so transfers skip drawing.
    if (!line)
        return {};
    // Adapts the line to a progress that passes only the count done, with what and total fixed.
    return [line, what, total](int done) { line(done, total, what); };
}

} // namespace cli
