#pragma once
// A one-shot wake-up at a point in time, on the event loop. Line pacing needs
// better than the millisecond steps of QTimer: a character at 9600 baud takes
// 1.04 ms, and rounding every wait up to whole milliseconds would add a
// millisecond to each exchange. On Linux a timerfd gives nanosecond deadlines;
// elsewhere QTimer is the fallback.
#include <QObject>

#include <chrono>

class QSocketNotifier;
class QTimer;

namespace sim {

using Clock = std::chrono::steady_clock;

class WakeTimer : public QObject {
    Q_OBJECT
public:
    explicit WakeTimer(QObject *parent = nullptr);
    ~WakeTimer() override;

    // Replaces any earlier deadline; a deadline already past fires at once.
    void armAt(Clock::time_point when);
    void cancel();
    bool isArmed() const { return m_armed; }

signals:
    void fired();

private:
    void expire();

    bool m_armed = false;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
};

}  // namespace sim
