#include "app/screens.h"
#include "ui/seam.h"

#include <QCloseEvent>
#include <QTimer>

namespace app {

Screen::Screen(ScreenId id, QWidget *parent) : QMainWindow(parent), m_id(id) {}

void Screen::closeEvent(QCloseEvent *event)
{
    // Closing a window by its frame unloads it, as the program's own unload does.
    event->accept();
    if (screens().find(m_id) == this)
        screens().unload(m_id);
}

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
    screen->show();
    screen->raise();
    screen->activateWindow();
    return screen;
}

void Screens::unload(ScreenId id)
{
    const auto found = m_loaded.find(id);
    if (found == m_loaded.end())
        return;
    Screen *screen = found->second;
    m_loaded.erase(found);
    screen->hide();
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
}

void Screens::endWhenNoneLoaded()
{
    if (m_loaded.empty() && !m_factories.empty() && ui::hasSeam())
        ui::seam().endProgram();
}

} // namespace app
