#include "sim/waketimer.h"

#include <QSocketNotifier>
#include <QTimer>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace sim {

WakeTimer::WakeTimer(QObject *parent) : QObject(parent)
{
#ifdef __linux__
    // The kernel may otherwise defer a wake-up by 50 us to batch it with
    // others, a twentieth of a character's time on every reply.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            if (::read(m_fd, &expirations, sizeof expirations) > 0)
                expire();
        });
        return;
    }
#endif
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &WakeTimer::expire);
}

WakeTimer::~WakeTimer()
{
#ifdef __linux__
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
#endif
}

void WakeTimer::armAt(Clock::time_point when)
{
    m_armed = true;
#ifdef __linux__
    if (m_fd >= 0) {
        // steady_clock is CLOCK_MONOTONIC on Linux; a zero value would disarm,
        // so a deadline at or before the clock's start becomes 1 ns.
        const auto ns = std::max<std::chrono::nanoseconds::rep>(
            1, std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count());
        itimerspec deadline{};
        deadline.it_value.tv_sec = ns / 1'000'000'000;
        deadline.it_value.tv_nsec = ns % 1'000'000'000;
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &deadline, nullptr);
        return;
    }
#endif
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    m_timer->start(std::max(wait, std::chrono::milliseconds(0)));
}

void WakeTimer::cancel()
{
    m_armed = false;
#ifdef __linux__
    if (m_fd >= 0) {
        itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
        quint64 stale = 0;
        [[maybe_unused]] auto r = ::read(m_fd, &stale, sizeof stale);
        return;
    }
#endif
    m_timer->stop();
}

void WakeTimer::expire()
{
    if (!m_armed)
        return;
    m_armed = false;
    emit fired();
}

}  // namespace sim
