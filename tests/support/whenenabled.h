#pragma once
// Runs `then` from the event loop once `widget` has become enabled: a wait
// that Abort may end is under way once Abort is.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class WhenEnabled final : public QObject {
public:
    WhenEnabled(QWidget *widget, std::function<void()> then) : m_then(std::move(then)) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled() && m_then)
            QTimer::singleShot(0, this, std::exchange(m_then, {}));
        return false;
    }

private:
    std::function<void()> m_then;
};
