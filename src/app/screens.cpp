#include "app/screens.h"
#include "app/desktopsettings.h"
#include "ui/ownerwindow.h"
#include "ui/seam.h"
#include "ui/waitstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

// Names in the settings file; kept apart from the enumeration's order.
QString placeKey(ScreenId id)
{
    static const char *const names[] = {
        "SignOn", "BldgSelect", "TenantList", "TransmitTenants", "Settings", "SpecialCodes", "Connect", "NotFound",
        "CommPort", "HelpFile", "OpenFile", "About", "Writing", "Reading", "Compare", "History", "ServerDatabase",
    };
    static_assert(std::size(names) == static_cast<std::size_t>(ScreenId::ServerDatabase) + 1);
    return QStringLiteral("Windows/") + QLatin1String(names[static_cast<int>(id)]);
}

const QString kCentreKey = QStringLiteral("Windows/LastCentre");

} // namespace

Screen::Screen(ScreenId id, QWidget *parent) : QMainWindow(parent), m_id(id) {}

void Screen::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        screens().leaving(this);
    QMainWindow::hideEvent(event);
}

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
        // Placed before its load, so a message the load shows sits over it.
        const bool maximised = restoreSize(screen);
        const bool sized = screen->testAttribute(Qt::WA_Resized);
        placeAtCentre(screen);
        ui::setCurrentWindow(screen);
        screen->load();
        if (ui::seam().ending() || find(id) != screen)
            return nullptr;
        // What the load filled in may want more room than the bare form did.
        if (!sized)
            screen->setAttribute(Qt::WA_Resized, false);
        placeAtCentre(screen);
        if (maximised)
            screen->setWindowState(screen->windowState() | Qt::WindowMaximized);
    } else if (!screen->isVisible()) {
        placeAtCentre(screen);
    }
    ui::setCurrentWindow(screen);
    screen->show();
    screen->raise();
    screen->activateWindow();
    m_lastShown = screen;
    return screen;
}

bool Screens::restoreSize(Screen *screen)
{
    const auto settings = desktopSettings();
    if (!settings)
        return false;
    const QString key = placeKey(screen->screenId());
    const QSize size = settings->value(key + QStringLiteral("/size")).toSize();
    if (size.isValid() && !size.isEmpty())
        screen->resize(size); // bounded by the screen's own minimum
    return settings->value(key + QStringLiteral("/maximised")).toBool();
}

void Screens::leaving(Screen *screen)
{
    const QRect normal = screen->isMaximized() || screen->isFullScreen() ? screen->normalGeometry()
                                                                          : screen->geometry();
    if (normal.isValid())
        m_lastCentre = normal.center();
    const auto settings = desktopSettings();
    if (!settings || !normal.isValid())
        return;
    const QString key = placeKey(screen->screenId());
    settings->setValue(key + QStringLiteral("/size"), normal.size());
    settings->setValue(key + QStringLiteral("/maximised"), screen->isMaximized());
    settings->setValue(kCentreKey, normal.center());
}

void Screens::placeAtCentre(QWidget *screen)
{
    // The first screen of a start opens where the last one of the start before was.
    if (!m_centreRead) {
        m_centreRead = true;
        if (const auto settings = desktopSettings()) {
            const QPoint centre = settings->value(kCentreKey).toPoint();
            if (!m_lastCentre && QGuiApplication::screenAt(centre))
                m_lastCentre = centre;
        }
    }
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
    m_centreRead = false;
}

void Screens::endWhenNoneLoaded()
{
    if (m_loaded.empty() && !m_factories.empty() && ui::hasSeam())
        ui::seam().endProgram();
}

} // namespace app
