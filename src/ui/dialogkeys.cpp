/*
 * Gives windows dialog-style keys and modality through event filters. EnterOnButton, installed on
 * each push button, makes Enter click the focused button. DialogBehaviour, installed on the
 * window, handles Escape and Enter for the default button, and sets the modality when the window
 * is shown. makeDialog sets the dialog flags and installs both. Each filter object is parented to
 * the window, so it is destroyed with it.
 */
#include "ui/dialogkeys.h"
#include "ui/ownerwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace ui {

namespace {

bool isEnter(const QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Keypad Enter counts; Enter held with Shift, Ctrl or Alt does not.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterOnButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !isEnter(key))
            return false;
        // Held down, Enter clicks once, as Space does.
        if (!key->isAutoRepeat())
            button->click();
        // Auto-repeated presses are consumed too, so they never reach the button's own key
        // handling.
        return true;
    }
};

class DialogBehaviour final : public QObject {
public:
    DialogBehaviour(QWidget *window, QAbstractButton *defaultButton, std::function<void()> onEscape)
        : QObject(window), m_window(window), m_default(defaultButton), m_escape(std::move(onEscape))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show) {
            becomeModal();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // Keys reach the window only when the focused control let them pass.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (m_escape)
                m_escape();
            // Escape is consumed even without a handler, so it never reaches the window's own
            // handling.
            return true;
        }
        // A default button that is disabled or hidden lets Enter pass on.
        if (isEnter(key) && m_default && m_default->isEnabled() && m_default->isVisible()) {
            if (!key->isAutoRepeat())
                m_default->click();
            return true;
        }
        return false;
    }

private:
    // Runs before the platform window is shown, so the window system learns
    // the opener and the modality together with the window itself.
    void becomeModal()
    {
        QWindow *handle = m_window->windowHandle();
        if (!handle)
            return;
        QWidget *opener = ownerWindow();
        // An opener that is this window, or one that is hidden, is dropped, and the window becomes
        // application modal.
        if (opener == m_window || (opener && !opener->isVisible()))
            opener = nullptr;
        if (opener && opener->windowHandle()) {
            handle->setTransientParent(opener->windowHandle());
            handle->setModality(Qt::WindowModal);
        } else {
            handle->setModality(Qt::ApplicationModal);
        }
    }

    QWidget *m_window;
    QPointer<QAbstractButton> m_default;
    std::function<void()> m_escape;
};

} // namespace

void pressButtonsOnEnter(QWidget *window)
{
    auto *filter = new EnterOnButton(window);
    // Only buttons that exist at the time of the call get the filter.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

void makeDialog(QWidget *window, QAbstractButton *defaultButton, std::function<void()> onEscape)
{
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // This modality is a first setting; becomeModal narrows or widens it at Show.
    window->setWindowModality(Qt::WindowModal);
    if (auto *button = qobject_cast<QPushButton *>(defaultButton))
        button->setDefault(true);
    window->installEventFilter(new DialogBehaviour(window, defaultButton, std::move(onEscape)));
    pressButtonsOnEnter(window);
}

} // namespace ui
