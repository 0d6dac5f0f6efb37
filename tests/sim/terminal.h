#pragma once
// The program's end of a simulator's line for tests: a raw, non-blocking
// descriptor on the pseudo-terminal's device, read and written from the event
// loop. Every wait ends on an event (bytes, end of file) or on a guard time
// that only a failing test reaches.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class Terminal : public QObject {
    Q_OBJECT
public:
    static constexpr int kGuardMs = 5000;

    ~Terminal() override;
    bool open(const QString &device);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Queues the bytes and writes what the line takes; the rest follows as it drains.
    void write(const QByteArray &bytes);
    // Waits until everything written has been taken by the line.
    bool waitWritten(int guardMs = kGuardMs);
    // Waits for exactly count bytes and returns them (fewer only when the guard ends the wait).
    QByteArray read(int count, int guardMs = kGuardMs);
    // Waits until the other end closes the line.
    bool waitClosed(int guardMs = kGuardMs);
    // Whatever has been received and not read.
    QByteArray received() const { return m_rx; }

signals:
    void changed();

private:
    void readable();
    void writable();
    template <typename Done>
    bool waitFor(Done done, int guardMs);

    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_rx;
    QByteArray m_tx;
    bool m_eof = false;
};
