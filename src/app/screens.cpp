#include "app/screens.h"
#include "ui/seam.h"
#include "ui/waitstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace app {

Screen::Screen(ScreenId id, QWidget *parent) : QMainWindow(parent), m_id(id) {}

void Screen::closeEvent(QCloseEvent *event)
{
    // Once the program is ending every window simply goes.
    if (!ui::hasSeam() || ui::seam().ending()) {
        event->accept();
        return;
    }
    // The window's own close button is the screen's way out, as its menu's
    // would be; while the line is being waited on there is no way out but the
    // one the wait offers.
    event->ignore();
    if (ui::waitRunning() && !closesDuringWait())
        return;
    if (screens().find(m_id) != this)
        return;
    closeRequested();
    // Closed when it went at once; a screen that ends a session first goes later.
    event->setAccepted(screens().find(m_id) != this);
}

void Screen::closeRequested() { screens().unload(m_id); }

Screens &Screens::instance()
{
    static Screens registry;
    return registry;
}

void Screens::registerScreen(ScreenId id, Factory factory) { m_factories[id] = std::move(factory); }

Screen *Screens::find(ScreenId id) const
{
    const auto found = m_loaded.find(id);
    return found == m_loaded.end() ? nullptr : found->second;
}

Screen *Screens::show(ScreenId id)
{
    if (!ui::hasSeam() || ui::seam().ending())
        return nullptr;
    Screen *screen = find(id);
    if (!screen) {
        const auto factory = m_factories.find(id);
        if (factory == m_factories.end())
            return nullptr;
        screen = factory->second();
        m_loaded[id] = screen;
        screen->load();
        if (ui::seam().ending() || find(id) != screen)
            return nullptr;
    }
    if (!screen->isVisible())
        placeAtCentre(screen);
    screen->show();
    screen->raise();
    screen->activateWindow();
    m_lastShown = screen;
    return screen;
}

void Screens::placeAtCentre(QWidget *screen)
{
    // Where the user was looking, not wherever the window manager puts a new
    // window: the window in use, else the last one shown, else where it was.
    const QWidget *previous = qobject_cast<Screen *>(QApplication::activeWindow());
    if (!previous || !previous->isVisible() || previous == screen)
        previous = m_lastShown;
    if (previous && previous->isVisible() && previous != screen)
        m_lastCentre = previous->geometry().center();
    if (!m_lastCentre)
        return;
    if (!screen->testAttribute(Qt::WA_Resized))
        screen->adjustSize();
    QRect placed(QPoint(), screen->size());
    placed.moveCenter(*m_lastCentre);
    if (const QScreen *display = QGuiApplication::screenAt(*m_lastCentre)) {
        const QRect room = display->availableGeometry();
        placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width())));
        placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height())));
    }
    screen->setGeometry(placed);
}

void Screens::unload(ScreenId id)
{
    const auto found = m_loaded.find(id);
    if (found == m_loaded.end())
        return;
    Screen *screen = found->second;
    m_loaded.erase(found);
    screen->hide();
    // A handler of this screen may be under a wait right now: deleting it
    // inside the wait would pull the screen from under that handler.
    if (ui::waitRunning())
        QObject::connect(&ui::WaitState::instance(), &ui::WaitState::allEnded, screen, &QObject::deleteLater,
                         Qt::SingleShotConnection);
    else
        screen->deleteLater();
    // Checked once the current handler has finished, so "show the next
    // screen, then unload this one" never ends the program in between.
    QTimer::singleShot(0, [this] { endWhenNoneLoaded(); });
}

void Screens::reload(ScreenId id)
{
    if (Screen *screen = find(id))
        screen->setEnabled(false); // nothing more reaches the old instance
    QTimer::singleShot(0, [this, id] {
        unload(id);
        show(id);
    });
}

void Screens::reset()
{
    for (auto &[id, screen] : m_loaded)
        delete screen;
    m_loaded.clear();
    m_factories.clear();
    m_lastCentre.reset();
}

void Screens::endWhenNoneLoaded()
{
    if (m_loaded.empty() && !m_factories.empty() && ui::hasSeam())
        ui::seam().endProgram();
}

} // namespace app
