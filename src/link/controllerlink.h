#pragma once
// The one line to the controller (or the modem in front of it) and the
// operations every exchange is built from. The line is a serial port, or a
// TCP connection to a serial device server (raw, or RFC 2217 with the far
// end's port set to the line settings); nothing above this class knows which.
// All calls run on the user-interface thread. Waits are event-driven: while
// ReadReply waits the windows keep painting but take no input, except the one
// widget allowed to interrupt (the connection screen's Abort while the modem
// dials or the network connects). Every failure of the port itself (cannot
// open, a read or write fails, the device vanishes, the connection drops)
// throws LinkError.
#include "link/networkaddress.h"
#include "link/portnaming.h"
#include "link/rfc2217.h"
#include "link/timeouts.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>

#include <functional>
#include <optional>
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

    // The comm port, until SetNetwork names a device server instead.
    void SetPort(qint16 commPort);
    // Where Open connects; none: the comm port. Another address closes an open line.
    void SetNetwork(const std::optional<NetworkAddress> &address);
    void SetLineSettings(const QString &settings); // throws on text it cannot read
    void SetPortOption(int option);
    // A network connection the user abandons (interruptWait while it is
    // made) leaves the line closed, without an error.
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
    // Discards input until kFlushQuietTime passes without a character; a
    // line that does not go quiet within kFlushLimit fails (LinkError).
    void FlushInput();
    // Takes what has arrived and not been read (at most kInputLimit
    // characters), without waiting; the line keeps nothing of it.
    QByteArray TakeArrived();

    // The most characters kept between reads: more than the longest reply a
    // controller or a modem gives; what comes beyond it is dropped.
    static constexpr qsizetype kInputLimit = 128;

    // Lets `widget` (and its children) take input during the next waits; null for none.
    void allowDuringWait(QObject *widget) { m_interrupter = widget; }
    // Ends the current wait at once with what has arrived.
    void interruptWait();

    // Command exchanges that brought no character at all, since the line was
    // made: a read shows whatever arrived, so this is how silence is known.
    int silentExchanges() const { return m_silentExchanges; }
    void countSilentExchange() { ++m_silentExchanges; }
    // Command exchanges whose reply was not the form the command calls for
    // (length, line end or a character a field cannot hold).
    int misunderstoodExchanges() const { return m_misunderstoodExchanges; }
    void countMisunderstoodExchange() { ++m_misunderstoodExchanges; }

    // The device, or "host:port" on the network.
    QString deviceName() const;
    bool onNetwork() const { return m_network.has_value(); }

Q_SIGNALS:
    void waitInterrupted();
    void lineFailed();
    void arrived(); // the line has bytes to take in, or the connection came up

private:
    void openSerial();
    void openNetwork();
    void failNetwork(const QString &why);
    void abandonNetwork();
    // Waits, taking in what arrives, until `done`, a failure of the line, an
    // interruption or the program's end; returns whether `done` was reached.
    bool waitUntil(milliseconds timeout, const std::function<bool()> &done);
    void requireOpen() const;
    void write(const QByteArray &bytes);
    void sendRaw(const QByteArray &wire);
    void drainPort();
    void noteDropped();

    QSerialPort m_port;
    QTcpSocket m_socket;
    QIODevice *m_device = &m_port;
    std::optional<NetworkAddress> m_network;
    std::optional<telnet::ComPortClient> m_comPort;
    QByteArray m_pending; // arrived, not yet returned by a read
    qint16 m_commPort = 0;
    LineSettings m_settings;
    int m_option = 0;
    QObject *m_interrupter = nullptr;
    bool m_failed = false;
    bool m_closing = false;
    bool m_interrupted = false; // since the network connection began
    int m_silentExchanges = 0;
    int m_misunderstoodExchanges = 0;
    qint64 m_droppedInput = 0; // beyond kInputLimit, not yet in the trace
};

} // namespace comm
