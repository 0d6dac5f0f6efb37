#pragma once
// The one serial port to the controller (or the modem in front of it) and the
// operations every exchange is built from. All calls run on the user-interface
// thread. Waits are event-driven: while ReadReply waits the windows keep
// painting but take no input, except the one widget allowed to interrupt (the
// connection screen's Abort during dialing). Every failure of the port itself
// (cannot open, a read or write fails, the device vanishes) throws LinkError.
#include "link/portnaming.h"
#include "link/timeouts.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

#include <functional>
#include <stdexcept>

namespace comm {

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ControllerLink : public QObject {
    Q_OBJECT
public:
    explicit ControllerLink(QObject *parent = nullptr);
    ~ControllerLink() override;

    void SetPort(qint16 commPort);
    void SetLineSettings(const QString &settings); // throws on text it cannot read
    void SetPortOption(int option);
    void Open();
    bool IsOpen() const;
    void Close();
    void WriteText(const QString &text);
    void SendCommand(const QString &command);
    // Up to `count` characters, in arrival order, once they are all there or
    // the time-out has passed; characters beyond `count` stay queued.
    // `finishedEarly`, when given, ends the wait as soon as the characters
    // that arrived make a complete answer shorter than `count`.
    QString ReadReply(int count, milliseconds timeout,
                      const std::function<bool(const QByteArray &)> &finishedEarly = {});
    // Discards input until kFlushQuietTime passes without a character.
    void FlushInput();

    // Lets `widget` (and its children) take input during the next waits; null for none.
    void allowDuringWait(QObject *widget) { m_interrupter = widget; }
    // Ends the current wait at once with what has arrived.
    void interruptWait();

    QString deviceName() const { return m_port.portName(); }

Q_SIGNALS:
    void waitInterrupted();

private:
    void requireOpen() const;
    void write(const QByteArray &bytes);
    void drainPort();

    QSerialPort m_port;
    QByteArray m_pending; // arrived, not yet returned by a read
    qint16 m_commPort = 0;
    LineSettings m_settings;
    int m_option = 0;
    QObject *m_interrupter = nullptr;
    bool m_failed = false;
};

} // namespace comm
