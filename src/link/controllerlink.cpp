#include "link/controllerlink.h"
#include "link/linethread.h"
#include "link/serialtrace.h"
#include "ui/seam.h"
#include "ui/waitstate.h"

#include <QCoreApplication>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <utility>

namespace comm {

namespace {

constexpr qint64 kReadPiece = 4096;

// Swallows user input to everything but the allowed object while a read waits.
// Input from the window system reaches the top-level window before the widget
// under the pointer or with the focus, and the window hands it on; so windows
// are let through and every widget is judged when its turn comes.
class InputBlocker final : public QObject {
public:
    explicit InputBlocker(QObject *allowed) : m_allowed(allowed)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            if (target->isWindowType())
                return false;
            for (QObject *o = target; o; o = o->parent())
                if (o == m_allowed)
                    return false;
            return true;
        default:
            return false;
        }
    }

private:
    QObject *m_allowed;
};

} // namespace

bool onUserInterfaceThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

ControllerLink::ControllerLink(QObject *parent) : QObject(parent)
{
    // Taken in a piece at a time: a peer that floods the line fills no more than this.
    m_port.setReadBufferSize(kReadPiece);
    m_socket.setReadBufferSize(kReadPiece);
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError && m_device == &m_port) {
            m_failed = true;
            trace(TraceDirection::Note, m_port.errorString().toUtf8());
            Q_EMIT lineFailed();
        }
    });
    // A connection that drops (or never comes) fails the line, as a vanished port does.
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_device != &m_socket)
            return;
        m_failed = true;
        trace(TraceDirection::Note, m_socket.errorString().toUtf8());
        Q_EMIT lineFailed();
    });
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
        if (m_device != &m_socket || m_closing)
            return;
        m_failed = true;
        Q_EMIT lineFailed();
    });
    for (QIODevice *device : {static_cast<QIODevice *>(&m_port), static_cast<QIODevice *>(&m_socket)})
        connect(device, &QIODevice::readyRead, this, [this, device] {
            if (device == m_device)
                Q_EMIT arrived();
        });
}

ControllerLink::~ControllerLink() { Close(); }

void ControllerLink::SetPort(qint16 commPort) { m_commPort = commPort; }

void ControllerLink::SetNetwork(const std::optional<NetworkAddress> &address)
{
    if (address == m_network)
        return;
    Close(); // another way to the controller: the open one is left
    m_network = address;
}

QString ControllerLink::deviceName() const
{
    return m_network ? describe(*m_network) : m_port.portName();
}

namespace {

// USB serial adapters hold what they receive for their latency timer (often
// 16 ms) unless asked not to; a port without the flag is used as it is.
void askForLowLatency([[maybe_unused]] QSerialPort &port)
{
#ifdef Q_OS_LINUX
    serial_struct serial{};
    if (::ioctl(int(port.handle()), TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(int(port.handle()), TIOCSSERIAL, &serial);
    }
#endif
}

} // namespace

void ControllerLink::SetLineSettings(const QString &settings)
{
    const std::optional<LineSettings> parsed = parseLineSettings(settings);
    if (!parsed)
        throw LinkError("line settings not understood");
    m_settings = *parsed;
}

void ControllerLink::SetPortOption(int option) { m_option = option; }

void ControllerLink::Open()
{
    if (IsOpen())
        return;
    m_failed = false;
    m_pending.clear();
    m_comPort.reset();
    if (m_network)
        openNetwork();
    else
        openSerial();
    m_failed = false;
    if (IsOpen())
        trace(TraceDirection::Note, ("open " + deviceName()).toUtf8());
}

void ControllerLink::openSerial()
{
    m_device = &m_port;
    m_port.setPortName(deviceForCommPort(m_commPort));
    if (!m_port.open(QIODevice::ReadWrite))
        throw LinkError(m_port.errorString().toStdString());
    static const QHash<char, QSerialPort::Parity> parities{
        {'n', QSerialPort::NoParity},  {'e', QSerialPort::EvenParity}, {'o', QSerialPort::OddParity},
        {'m', QSerialPort::MarkParity}, {'s', QSerialPort::SpaceParity}};
    // A pseudo-terminal may refuse some line settings; the bytes still flow.
    m_port.setBaudRate(m_settings.baud);
    m_port.setParity(parities.value(m_settings.parity));
    m_port.setDataBits(QSerialPort::DataBits(m_settings.dataBits));
    m_port.setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    askForLowLatency(m_port);
}

void ControllerLink::failNetwork(const QString &why)
{
    trace(TraceDirection::Note, why.toUtf8());
    m_socket.abort();
    m_comPort.reset();
    throw LinkError(why.toStdString());
}

void ControllerLink::abandonNetwork()
{
    if (m_interrupted)
        trace(TraceDirection::Note, "connection abandoned");
    m_socket.abort();
    m_comPort.reset();
}

// Resolving the name, connecting and the RFC 2217 negotiation share one
// time-out, so an address that leads nowhere costs at most kConnectTimeout.
void ControllerLink::openNetwork()
{
    m_device = &m_socket;
    m_socket.abort(); // what is left of an earlier connection
    m_interrupted = false;
    QElapsedTimer clock;
    clock.start();
    const milliseconds limit = scaled(kConnectTimeout);
    auto remaining = [&] { return std::max(milliseconds(0), limit - milliseconds(clock.elapsed())); };
    trace(TraceDirection::Note, ("connecting to " + describe(*m_network)).toUtf8());
    m_socket.connectToHost(m_network->host, m_network->port);
    QMetaObject::Connection connected = connect(&m_socket, &QAbstractSocket::connected, this, &ControllerLink::arrived);
    const bool up = waitUntil(remaining(), [this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    disconnect(connected);
    // The program is ending, or the user gave up on the connection: no
    // message, the line stays closed.
    if (ui::seam().ending() || m_interrupted) {
        abandonNetwork();
        return;
    }
    if (!up)
        failNetwork(m_failed ? m_socket.errorString() : QStringLiteral("no connection within the time-out"));
    // Each command leaves at once, not held back to gather more.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!m_network->rfc2217)
        return;
    m_comPort.emplace(m_settings);
    sendRaw(telnet::ComPortClient::opening());
    const bool ready = waitUntil(remaining(), [this] {
        return m_comPort->state() != telnet::ComPortClient::State::Negotiating;
    });
    if (ui::seam().ending() || m_interrupted) {
        abandonNetwork();
        return;
    }
    if (m_comPort->state() == telnet::ComPortClient::State::Refused)
        failNetwork(QString::fromLatin1(m_comPort->refusal()));
    if (!ready)
        failNetwork(m_failed ? m_socket.errorString()
                             : QStringLiteral("the device server did not answer the RFC 2217 negotiation"));
}

bool ControllerLink::IsOpen() const { return m_device->isOpen(); }

void ControllerLink::Close()
{
    if (!IsOpen())
        return;
    m_closing = true;
    if (m_device == &m_socket) {
        // Every write was handed to the network at once ("BY" included), so
        // nothing is left behind when the connection ends here.
        m_socket.disconnectFromHost();
        m_socket.close();
    } else {
        m_port.flush();
        m_port.close();
    }
    m_closing = false;
    m_comPort.reset();
    m_pending.clear();
    trace(TraceDirection::Note, "close");
}

void ControllerLink::requireOpen() const
{
    if (!IsOpen() || m_failed)
        throw LinkError("the line is not open");
}

void ControllerLink::sendRaw(const QByteArray &wire)
{
    if (m_device->write(wire) != wire.size())
        throw LinkError(m_device->errorString().toStdString());
    // Hands the bytes to the device (or the network) without waiting for them to leave.
    if (m_device == &m_socket)
        m_socket.flush();
    else
        m_port.flush();
}

void ControllerLink::write(const QByteArray &bytes)
{
    requireOpen();
    trace(TraceDirection::Out, bytes);
    sendRaw(m_comPort ? m_comPort->send(bytes) : bytes);
    requireOpen();
}

void ControllerLink::WriteText(const QString &text) { write(text.toLatin1()); }

void ControllerLink::SendCommand(const QString &command) { write(command.toLatin1()); }

void ControllerLink::drainPort()
{
    QByteArray arrived = m_device->readAll();
    if (arrived.isEmpty())
        return;
    if (m_comPort) {
        telnet::ComPortClient::Received received = m_comPort->receive(arrived);
        if (!received.reply.isEmpty() && m_device->isOpen())
            m_device->write(received.reply); // answers to the device server's own questions
        arrived = received.data;
    }
    if (arrived.isEmpty())
        return;
    trace(TraceDirection::In, arrived);
    const qsizetype room = std::max<qsizetype>(0, kInputLimit - m_pending.size());
    if (arrived.size() > room) {
        m_droppedInput += arrived.size() - room;
        arrived.truncate(room);
    }
    m_pending += arrived;
}

void ControllerLink::noteDropped()
{
    if (m_droppedInput == 0)
        return;
    trace(TraceDirection::Note, QByteArray::number(m_droppedInput) + " characters beyond the input limit dropped");
    m_droppedInput = 0;
}

bool ControllerLink::waitUntil(milliseconds timeout, const std::function<bool()> &done)
{
    if (done())
        return true;
    if (ui::seam().ending())
        return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ControllerLink::arrived, &loop, [&] {
        drainPort();
        if (done())
            loop.quit();
    });
    connect(this, &ControllerLink::lineFailed, &loop, &QEventLoop::quit);
    connect(this, &ControllerLink::waitInterrupted, &loop, &QEventLoop::quit);
    connect(&ui::seam(), &ui::Seam::programEnding, &loop, &QEventLoop::quit);
    std::optional<ui::WaitScope> waiting;
    std::optional<InputBlocker> blocker;
    if (onUserInterfaceThread()) {
        waiting.emplace();
        blocker.emplace(m_interrupter);
    }
    timer.start(timeout);
    loop.exec();
    if (!timer.isActive() && !done())
        trace(TraceDirection::Timeout, {});
    return done();
}

QString ControllerLink::ReadReply(int count, milliseconds timeout,
                                  const std::function<bool(const QByteArray &)> &finishedEarly)
{
    requireOpen();
    count = int(std::min<qsizetype>(count, kInputLimit));
    drainPort();
    waitUntil(scaled(timeout), [&] {
        return m_pending.size() >= count || (finishedEarly && finishedEarly(m_pending));
    });
    requireOpen();
    noteDropped();
    const QByteArray reply = m_pending.left(count);
    m_pending.remove(0, reply.size());
    return QString::fromLatin1(reply);
}

QByteArray ControllerLink::TakeArrived()
{
    requireOpen();
    drainPort();
    noteDropped();
    return std::exchange(m_pending, {});
}

// Nothing read is kept, and the wait has a total bound: a peer that never
// stops sending costs at most kFlushLimit, then the line counts as failed.
void ControllerLink::FlushInput()
{
    requireOpen();
    std::optional<ui::WaitScope> waiting;
    if (onUserInterfaceThread())
        waiting.emplace();
    QElapsedTimer clock;
    clock.start();
    const milliseconds limit = scaled(kFlushLimit);
    for (;;) {
        drainPort();
        m_pending.clear();
        const bool more = waitUntil(scaled(kFlushQuietTime), [this] { return !m_pending.isEmpty(); });
        requireOpen();
        m_pending.clear();
        noteDropped();
        if (!more || ui::seam().ending())
            return;
        if (milliseconds(clock.elapsed()) >= limit) {
            trace(TraceDirection::Note, "the line did not go quiet");
            throw LinkError("the line did not go quiet");
        }
    }
}

void ControllerLink::interruptWait()
{
    m_interrupted = true;
    Q_EMIT waitInterrupted();
}

} // namespace comm
