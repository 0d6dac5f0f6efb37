#include "link/serialtrace.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

#include <memory>

namespace comm {

namespace {
std::unique_ptr<QFile> g_trace;
// Lines of worker threads trace into the same file.
QMutex g_traceLock;
qint64 g_written = 0; // by this run, so a trace appended to starts its own count
}

bool startTrace(const QString &path)
{
    const QMutexLocker locked(&g_traceLock);
    g_trace.reset();
    if (path.isEmpty())
        return true;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    g_trace = std::move(file);
    g_written = 0;
    return true;
}

QString traceLine(const QString &time, TraceDirection direction, const QByteArray &bytes)
{
    static const char *const names[] = {"OUT", "IN ", "TIMEOUT", "NOTE"};
    QString printable;
    for (char c : bytes)
        printable += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QLatin1Char('.');
    QString line = time + QLatin1Char(' ') + QLatin1String(names[int(direction)]);
    if (!bytes.isEmpty())
        line += QLatin1Char(' ') + QString::fromLatin1(bytes.toHex(' ')) + QStringLiteral("  |") + printable + QLatin1Char('|');
    return line;
}

void trace(TraceDirection direction, const QByteArray &bytes)
{
    const QMutexLocker locked(&g_traceLock);
    if (!g_trace)
        return;
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    QByteArray line = (traceLine(time, direction, bytes) + QLatin1Char('\n')).toUtf8();
    if (g_written + line.size() > kTraceLimit) {
        // A peer that never stops would fill the disk: the trace ends with a note.
        line = (traceLine(time, TraceDirection::Note, "trace cut: it reached its size limit") + QLatin1Char('\n'))
                   .toUtf8();
        g_trace->write(line);
        g_trace.reset();
        return;
    }
    g_written += g_trace->write(line);
    g_trace->flush();
}

} // namespace comm
