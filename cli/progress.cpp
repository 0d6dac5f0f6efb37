/*
 * Draws the progress line on standard error. It is drawn only when stderr is a terminal and
 * setQuiet has not been called with true. Each progressLine call returns a function with its own
 * timer, which limits redraws to one per kRedrawMs except at the last step.
 */
#include "cli/progress.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace cli {

namespace {

bool g_quiet = false;

constexpr qint64 kRedrawMs = 100;

} // namespace

void setQuiet(bool quiet) { g_quiet = quiet; }

QString progressText(qint64 done, qint64 total, const QString &what)
{
    // progressText(3, 10, "Reading") gives "Reading 3 of 10". With a total of 0 it gives "Reading
    // 3".
    return total > 0 ? QStringLiteral("%1 %2 of %3").arg(what).arg(done).arg(total)
                     : QStringLiteral("%1 %2").arg(what).arg(done);
}

ui::Progress progressLine()
{
    if (g_quiet || ::isatty(STDERR_FILENO) != 1)
        return {};
    // A shared_ptr lets every copy of the returned function share one timer.
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock](qint64 done, qint64 total, const QString &what) {
        const bool last = total > 0 && done >= total;
        // The first call always draws, because the timer is not yet valid. For example, calls at
        // 0, 40 and 120 ms draw, skip and draw. The last step is always drawn.
        if (!last && clock->isValid() && clock->elapsed() < kRedrawMs)
            return true;
        clock->start();
        // Back to the line's start, the line, and the rest of the old one cleared.
        std::fprintf(stderr, "\r%s\033[K%s", progressText(done, total, what).toLocal8Bit().constData(),
                     last ? "\n" : "");
        std::fflush(stderr);
        return true;
    };
}

} // namespace cli
