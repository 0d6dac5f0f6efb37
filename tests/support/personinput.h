#pragma once
// Input as a person gives it during the program's waits.
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>

// A pointer click on `widget` as the window system delivers it: to the
// top-level window first, at the widget's place. A click handed straight to
// the widget would pass a filter that a person's click does not.
inline void clickThroughWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// Runs `then` from the event loop once `widget` has become enabled: a wait
// that Abort may end is under way once Abort is.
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
