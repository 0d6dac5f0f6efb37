/*
 * Relays loopback TCP connections, one at a time, to the simulator's pseudo-terminal end. accept
 * opens the terminal for each client and wires notifiers and socket signals. Client bytes,
 * optionally passed through the RFC 2217 server, collect in m_toTerminal, and toTerminal writes
 * them out, waiting on the write notifier when the kernel is full. Terminal bytes are written
 * straight to the client. dropClient closes the terminal and then calls accept again so that a
 * waiting connection is served, while greet can send a never-ending hostile preamble.
 */
#include "sim/tcpfront.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

TcpFront::TcpFront(QString terminal, bool rfc2217, QObject *parent)
    : QObject(parent), m_terminalPath(std::move(terminal)), m_rfc2217(rfc2217), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TcpFront::accept);
}

TcpFront::~TcpFront()
{
    closeTerminal();
}

bool TcpFront::listen(quint16 port, QString *error)
{
    // Binding only to LocalHost keeps the port off other interfaces.
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_server->errorString());
    return false;
}

quint16 TcpFront::port() const { return m_server->serverPort(); }

QString TcpFront::address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void TcpFront::accept()
{
    // A connection that comes while another is served waits for it to end.
    while (!m_client && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // The terminal is opened afresh for each client, so the end of each connection shows the
        // simulator a closed terminal.
        m_terminal = ::open(m_terminalPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // The refused connection is discarded and the loop tries the next pending one.
        if (m_terminal < 0) {  // the simulator's line is gone
            socket->abort();
            socket->deleteLater();
            continue;
        }
        termios t{};
        if (::tcgetattr(m_terminal, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_terminal, TCSANOW, &t);
        }
        m_client = socket;
        m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_rfc2217)
            m_comPort.emplace();
        // A new client's settings start from the defaults rather than the previous client's.
        m_lastSettings = {};
        m_readNotifier = new QSocketNotifier(m_terminal, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpFront::fromTerminal);
        m_writeNotifier = new QSocketNotifier(m_terminal, QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &TcpFront::toTerminal);
        connect(m_client, &QTcpSocket::readyRead, this, &TcpFront::fromClient);
        connect(m_client, &QTcpSocket::disconnected, this, &TcpFront::dropClient);
        m_greetingStarted = false;
        // bytesWritten keeps refilling the greeting as the client drains it.
        if (m_greeting != Greeting::None)
            connect(m_client, &QTcpSocket::bytesWritten, this, &TcpFront::greet);
        greet();
        emit clientConnected();
        // Bytes the client sent before its signals were connected are read here.
        fromClient();
    }
}

void TcpFront::fromClient()
{
    // What the terminal has not taken yet holds the client back, as a slow line would.
    while (m_client && m_toTerminal.size() < kBufferLimit && m_client->bytesAvailable() > 0) {
        const QByteArray bytes = m_client->read(kBufferLimit - m_toTerminal.size());
        if (m_comPort) {
            const ComPortServer::FromClient out = m_comPort->fromClient(bytes);
            // The settings are copied after every read, so they remain readable after the client
            // has gone.
            m_lastSettings = m_comPort->settings();
            m_toTerminal += out.toLine;
            if (!out.toClient.isEmpty())
                m_client->write(out.toClient);
        } else {
            m_toTerminal += bytes;
        }
    }
    toTerminal();
}

void TcpFront::toTerminal()
{
    if (m_terminal < 0)
        return;
    m_writeNotifier->setEnabled(false);
    while (!m_toTerminal.isEmpty()) {
        const ssize_t n = ::write(m_terminal, m_toTerminal.constData(), size_t(m_toTerminal.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // A write of zero or any other error is treated as the simulator's line being gone.
        if (n <= 0) {
            dropClient();
            return;
        }
        m_toTerminal.remove(0, n);
    }
    // Emptying the buffer makes room again, so client data that was held back can now be read.
    if (m_client && m_client->bytesAvailable() > 0)
        fromClient();
}

void TcpFront::fromTerminal()
{
    char buffer[4096];
    const ssize_t n = ::read(m_terminal, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {  // the simulator closed its line: the connection ends with it
        dropClient();
        return;
    }
    const QByteArrayView bytes(buffer, n);
    // With RFC 2217, line data is passed through ComPortServer::toClient before it reaches the
    // client.
    m_client->write(m_comPort ? ComPortServer::toClient(bytes) : bytes.toByteArray());
    m_client->flush();
}

void TcpFront::greet()
{
    // Topped up as the client takes it, so the front's own queue stays bounded.
    if (!m_client || m_greeting == Greeting::None || m_client->bytesToWrite() > kBufferLimit / 2)
        return;
    constexpr char kIac = char(255), kWill = char(251), kDo = char(253);
    QByteArray piece;
    if (m_greeting == Greeting::OpenSubnegotiation) {
        if (!m_greetingStarted)
            piece += QByteArrayView("\xff\xfa\x2c"); // IAC SB COM-PORT-OPTION, never closed
        piece += QByteArray(4096, 'x');
    } else {
        // 1024 offers, each three bytes: i = 0 gives IAC WILL 100 and i = 1 gives IAC DO 101, so
        // option codes run from 100 to 199.
        for (int i = 0; i < 1024; ++i) {
            piece += kIac;
            piece += i % 2 ? kDo : kWill;
            piece += char(100 + i % 100);
        }
    }
    m_greetingStarted = true;
    m_client->write(piece);
}

void TcpFront::closeTerminal()
{
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_terminal >= 0)
        ::close(m_terminal);
    m_terminal = -1;
    m_toTerminal.clear();
}

void TcpFront::dropClient()
{
    // Closing the terminal first means a waiting client will open it anew.
    closeTerminal();
    m_comPort.reset();
    if (!m_client)
        return;
    QTcpSocket *client = std::exchange(m_client, nullptr);
    // Removing every connection to this object stops dropClient from running again on the socket's
    // own disconnected signal.
    client->disconnect(this);
    // What was read from the line before it closed still reaches the client.
    connect(client, &QAbstractSocket::disconnected, client, &QObject::deleteLater);
    client->disconnectFromHost();
    // A socket that is already unconnected will not emit disconnected, so it is deleted here
    // instead.
    if (client->state() == QAbstractSocket::UnconnectedState)
        client->deleteLater();
    emit clientGone();
    accept();
}

}  // namespace sim
