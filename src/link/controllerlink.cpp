#include "link/controllerlink.h"
#include "link/serialtrace.h"
#include "ui/seam.h"
#include "ui/waitstate.h"

#include <QCoreApplication>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace comm {

namespace {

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

ControllerLink::ControllerLink(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            m_failed = true;
            trace(TraceDirection::Note, m_port.errorString().toUtf8());
        }
    });
}

ControllerLink::~ControllerLink() { Close(); }

void ControllerLink::SetPort(qint16 commPort) { m_commPort = commPort; }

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
    if (m_port.isOpen())
        return;
    m_failed = false;
    m_pending.clear();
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
    m_failed = false;
    trace(TraceDirection::Note, ("open " + m_port.portName()).toUtf8());
}

bool ControllerLink::IsOpen() const { return m_port.isOpen(); }

void ControllerLink::Close()
{
    if (!m_port.isOpen())
        return;
    m_port.flush();
    m_port.close();
    m_pending.clear();
    trace(TraceDirection::Note, "close");
}

void ControllerLink::requireOpen() const
{
    if (!m_port.isOpen() || m_failed)
        throw LinkError("the port is not open");
}

void ControllerLink::write(const QByteArray &bytes)
{
    requireOpen();
    trace(TraceDirection::Out, bytes);
    if (m_port.write(bytes) != bytes.size())
        throw LinkError(m_port.errorString().toStdString());
    m_port.flush(); // hands the bytes to the device without waiting for them to leave
    requireOpen();
}

void ControllerLink::WriteText(const QString &text) { write(text.toLatin1()); }

void ControllerLink::SendCommand(const QString &command) { write(command.toLatin1()); }

void ControllerLink::drainPort()
{
    const QByteArray arrived = m_port.readAll();
    if (!arrived.isEmpty()) {
        trace(TraceDirection::In, arrived);
        m_pending += arrived;
    }
}

QString ControllerLink::ReadReply(int count, milliseconds timeout,
                                  const std::function<bool(const QByteArray &)> &finishedEarly)
{
    requireOpen();
    drainPort();
    auto complete = [&] {
        return m_pending.size() >= count || (finishedEarly && finishedEarly(m_pending));
    };
    if (!complete() && !ui::seam().ending()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&m_port, &QSerialPort::readyRead, &loop, [&] {
            drainPort();
            if (complete())
                loop.quit();
        });
        connect(&m_port, &QSerialPort::errorOccurred, &loop, [&](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                loop.quit();
        });
        connect(this, &ControllerLink::waitInterrupted, &loop, &QEventLoop::quit);
        connect(&ui::seam(), &ui::Seam::programEnding, &loop, &QEventLoop::quit);
        const ui::WaitScope waiting;
        const InputBlocker blocker(m_interrupter);
        timer.start(scaled(timeout));
        loop.exec();
        if (!timer.isActive() && m_pending.size() < count)
            trace(TraceDirection::Timeout, {});
    }
    requireOpen();
    const QByteArray reply = m_pending.left(count);
    m_pending.remove(0, reply.size());
    return QString::fromLatin1(reply);
}

void ControllerLink::FlushInput()
{
    requireOpen();
    const ui::WaitScope waiting;
    while (!ReadReply(1, kFlushQuietTime).isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (ui::seam().ending())
            return;
    }
}

void ControllerLink::interruptWait() { Q_EMIT waitInterrupted(); }

} // namespace comm
