/*
 * Writes the log that open names. quoted turns a chunk of bytes into an escaped, quoted literal
 * followed by its length. write stamps each line with the wall-clock time and the seconds since
 * open, and flushes at once. Until open succeeds, write drops every line.
 */
#include "sim/wirelog.h"

#include <QDateTime>

namespace sim {

bool WireLog::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot write the log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_clock.start();
    return true;
}

QByteArray WireLog::quoted(QByteArrayView bytes)
{
    QByteArray out = "\"";
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += QByteArray("\\") + c;
        else if (u < 0x20 || u >= 0x7f)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    // The count is of the raw bytes, not of the escaped text: the two bytes A and carriage return
    // come out as "A\r" (2).
    return out + "\" (" + QByteArray::number(bytes.size()) + ")";
}

void WireLog::write(const char *direction, const QByteArray &text)
{
    if (!m_file.isOpen())
        return;
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    // Seconds since open, with six decimals, padded to 12 columns so the lines align: 3.5 s gives
    // four spaces and then 3.500000.
    const QByteArray since = QByteArray::number(m_clock.nsecsElapsed() / 1e9, 'f', 6).rightJustified(12);
    m_file.write(stamp + ' ' + since + ' ' + direction + ' ' + text + '\n');
    // Flushed per line, so each line leaves Qt's buffer before the next chunk arrives.
    m_file.flush();
}

}  // namespace sim
