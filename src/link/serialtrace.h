#pragma once
// A trace of the line for a field problem to be replayed: every byte in and
// out with a time stamp and direction, and every time-out. Off unless the
// program is started with --trace FILE or TARVIX_TRACE.
#include <QByteArray>
#include <QString>

namespace comm {

enum class TraceDirection { Out, In, Timeout, Note };

// The most a trace holds from one start; past it a note says it was cut and
// nothing more is written.
inline constexpr qint64 kTraceLimit = 10 * 1024 * 1024;

// Starts tracing to `path` (appending); an empty path stops it.
bool startTrace(const QString &path);
void trace(TraceDirection direction, const QByteArray &bytes);

// One trace line: "12:00:00.123 OUT 48 49  |HI|".
QString traceLine(const QString &time, TraceDirection direction, const QByteArray &bytes);

} // namespace comm
