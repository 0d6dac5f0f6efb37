#pragma once
// How a long wait tells of itself: `done` of `total` steps and what it is
// doing now. The one who waits shows it (a progress line, a progress window)
// and answers whether the work may go on; false asks it to stop, which work
// that can leave everything as it was does by throwing its own cancellation.
// Work calls it at every step; the one who shows it decides how often to.
#include <QString>

#include <functional>

namespace ui {

using Progress = std::function<bool(qint64 done, qint64 total, const QString &what)>;

// Tells `progress`, when there is one; true when the work may go on.
inline bool tell(const Progress &progress, qint64 done, qint64 total, const QString &what)
{
    return !progress || progress(done, total, what);
}

} // namespace ui
