/*
 * Opens a pseudo-terminal pair, sets the far end raw and keeps it open. The master is nonblocking
 * and is drained into m_written whenever the socket notifier reports data or written() asks. Any
 * setup failure returns early with m_slave still -1, so opened() is false and no notifier exists.
 */
#include "support/terminal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

Terminal::Terminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return;
    const char *name = ::ptsname(m_master);
    // The test keeps the terminal's far end open too: what the program wrote
    // stays readable after it ended.
    const int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0)
        return;
    termios raw{};
    if (::tcgetattr(slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
    }
    m_slave = slave;
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { take(); });
}

Terminal::~Terminal()
{
    delete m_notifier;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

std::function<void()> Terminal::asStandardError() const
{
    const int slave = m_slave;
    // The descriptor is captured by value, so the lambda needs nothing of this object when it runs
    // in the child.
    return [slave] { ::dup2(slave, STDERR_FILENO); };
}

QByteArray Terminal::written()
{
    take();
    return m_written;
}

void Terminal::take()
{
    char chunk[4096];
    for (;;) {
        // Reads until the master is drained (read fails with EAGAIN) or gives 0; only a failure
        // with EINTR is retried.
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0)
            m_written.append(chunk, n);
        else if (!(n < 0 && errno == EINTR))
            return;
    }
}

} // namespace testsupport
