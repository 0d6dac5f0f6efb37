#pragma once
// A serial device server in front of the simulator: listens on a loopback
// TCP port and carries each connection to the simulator's pseudo-terminal, raw
// or by RFC 2217. The simulator's line, pacing and faults stay as they are;
// the connection is one more leg in front of them. One client at a time, as a
// device server on one serial port serves one: a second waits its turn.
// The connection ending closes the terminal (with a modem: a hang-up); the
// simulator closing its line ends the connection.
#include "sim/comportserver.h"

#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace sim {

class TcpFront : public QObject {
    Q_OBJECT
public:
    TcpFront(QString terminal, bool rfc2217, QObject *parent = nullptr);
    ~TcpFront() override;

    // Listens on 127.0.0.1; port 0 takes a free one. False with *error set.
    bool listen(quint16 port, QString *error = nullptr);
    quint16 port() const;
    // "127.0.0.1:PORT"
    QString address() const;

    bool hasClient() const { return m_client != nullptr; }

    // What a hostile device server sends each connection first, without end:
    // a Telnet subnegotiation never closed, or offers of one option after another.
    enum class Greeting { None, OpenSubnegotiation, NegotiationFlood };
    void setGreeting(Greeting greeting) { m_greeting = greeting; }
    // The port settings the current (or last) RFC 2217 client asked for.
    PortSettings portSettings() const { return m_lastSettings; }

    static constexpr qsizetype kBufferLimit = 65536;

signals:
    void clientConnected();
    void clientGone();

private:
    void accept();
    void fromClient();
    void toTerminal();
    void fromTerminal();
    void dropClient();
    void closeTerminal();
    void greet();

    QString m_terminalPath;
    bool m_rfc2217;
    QTcpServer *m_server;
    QTcpSocket *m_client = nullptr;
    int m_terminal = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_toTerminal;
    std::optional<ComPortServer> m_comPort;
    PortSettings m_lastSettings;
    Greeting m_greeting = Greeting::None;
    bool m_greetingStarted = false;
};

}  // namespace sim
