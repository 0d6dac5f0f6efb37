/*
 * Opens a pseudo-terminal device as a raw, non-blocking descriptor and moves bytes through the
 * event loop. A read notifier appends to a receive buffer, and write queues bytes that a write
 * notifier drains. Each completed drain or read emits changed, which ends waitFor's nested loop
 * once its condition holds or its guard fires. write and the waits need a successful open first.
 */
#include "terminal.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

Terminal::~Terminal()
{
    close();
}

bool Terminal::open(const QString &device)
{
    // O_NONBLOCK makes read and write return EAGAIN instead of stalling the event loop; O_NOCTTY
    // keeps the device from becoming the controlling terminal.
    m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    termios t{};
    ::tcgetattr(m_fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_fd, TCSANOW, &t);
    // Clearing the buffers and end of file lets a closed terminal be opened again, as the modem
    // test does.
    m_eof = false;
    m_rx.clear();
    m_tx.clear();
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Terminal::readable);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // The write notifier starts off and is enabled only while bytes wait; on a writable line it
    // would otherwise fire without end.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &Terminal::writable);
    return true;
}

void Terminal::close()
{
    if (m_fd < 0)
        return;
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
}

void Terminal::write(const QByteArray &bytes)
{
    m_tx += bytes;
    writable();
}

void Terminal::writable()
{
    while (!m_tx.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_tx.constData(), size_t(m_tx.size()));
        if (n <= 0) {
            // Only EAGAIN or EINTR arm the notifier to resume; after other failures the remaining
            // bytes stay queued.
            m_writeNotifier->setEnabled(errno == EAGAIN || errno == EINTR);
            return;
        }
        m_tx.remove(0, n);
    }
    m_writeNotifier->setEnabled(false);
    emit changed();
}

void Terminal::readable()
{
    char buffer[4096];
    // One read of up to 4096 bytes per activation; the notifier fires again while more is pending.
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Zero bytes (the other end closed) and a real error both count as end of file. The notifier
    // is disabled so a closed line stops firing.
    if (n <= 0) {
        m_eof = true;
        m_readNotifier->setEnabled(false);
    } else {
        m_rx.append(buffer, n);
    }
    emit changed();
}

template <typename Done>
bool Terminal::waitFor(Done done, int guardMs)
{
    // A condition that already holds returns without entering the nested loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the connection's context object, so the connection is removed when the loop goes
    // out of scope.
    connect(this, &Terminal::changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    guard.start(guardMs);
    loop.exec();
    // Re-checked, because the guard timer may have ended the loop; false means the guard expired
    // first.
    return done();
}

bool Terminal::waitWritten(int guardMs)
{
    return waitFor([this] { return m_tx.isEmpty(); }, guardMs);
}

QByteArray Terminal::read(int count, int guardMs)
{
    // Takes at most count bytes and leaves later ones for the next read or received(). With 5
    // bytes buffered, read(3) returns 3 and leaves 2; read(0) returns at once.
    waitFor([&] { return m_rx.size() >= count || m_eof; }, guardMs);
    const QByteArray out = m_rx.left(count);
    m_rx.remove(0, out.size());
    return out;
}

bool Terminal::waitClosed(int guardMs)
{
    return waitFor([this] { return m_eof; }, guardMs);
}
