#pragma once
// The --log file: one line per chunk of bytes in or out, and one per event
// (dial, hang-up, a dropped command), each with the wall-clock time and the
// seconds since the simulator started, so a field problem can be read by a
// person and replayed. Bytes outside printable ASCII are written as \r, \n or
// \xHH inside the quotes.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

namespace sim {

class WireLog {
public:
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    void bytesIn(QByteArrayView bytes) { write("IN ", quoted(bytes)); }
    void bytesOut(QByteArrayView bytes) { write("OUT", quoted(bytes)); }
    void event(const QString &text) { write("---", text.toUtf8()); }

    static QByteArray quoted(QByteArrayView bytes);

private:
    void write(const char *direction, const QByteArray &text);

    QFile m_file;
    QElapsedTimer m_clock;
};

}  // namespace sim
