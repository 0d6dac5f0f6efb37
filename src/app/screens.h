#pragma once
// The screens of the program: single instances owned by one registry. Showing
// a screen that is not loaded creates it and runs its load step; unloading
// deletes it; reloading is unload followed by show. Unload and reload are
// queued, so a screen is never deleted inside one of its own handlers. The
// program ends when its last loaded screen is unloaded.
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

namespace app {

enum class ScreenId {
    SignOn, BldgSelect, TenantList, TransmitTenants, Settings, SpecialCodes,
    Connect, NotFound, CommPort, HelpFile, OpenFile, About, Writing, Reading, Compare, History, ServerDatabase,
};

class Screen : public QMainWindow {
    Q_OBJECT
public:
    explicit Screen(ScreenId id, QWidget *parent = nullptr);
    ScreenId screenId() const { return m_id; }
    // Reads everything afresh; may end the program (a database it cannot use).
    virtual void load() = 0;
    // A data screen that asked for the connection shows itself connected.
    virtual void showConnected() {}

protected:
    // A close request from the window manager: refused while the line is
    // waited on (unless closesDuringWait()), otherwise closeRequested().
    void closeEvent(QCloseEvent *event) override;
    // What the window's close button does; by default the screen is unloaded.
    virtual void closeRequested();
    // A window whose close is part of the wait (a progress window's Cancel).
    virtual bool closesDuringWait() const { return false; }
    // Taken down by the program (not minimised): its place is remembered.
    void hideEvent(QHideEvent *event) override;

private:
    ScreenId m_id;
};

class Screens {
public:
    using Factory = std::function<Screen *()>;
    static Screens &instance();

    void registerScreen(ScreenId id, Factory factory);
    bool isRegistered(ScreenId id) const { return m_factories.count(id) != 0; }

    // The loaded instance, or null.
    Screen *find(ScreenId id) const;
    template <class T> T *find(ScreenId id) const { return qobject_cast<T *>(find(id)); }

    // Loads the screen when needed, then shows it; null when it cannot be
    // shown (not built into this program, or the program is ending).
    Screen *show(ScreenId id);
    void unload(ScreenId id);
    void reload(ScreenId id);

    // Called as a screen is taken down: the next screen opens where it was.
    // Its size and maximised state, and the place of the last one taken
    // down, are kept in the desktop settings for the next start.
    void leaving(Screen *screen);

    // Deletes every screen at once and forgets the factories (tests, program end).
    void reset();
    bool anyLoaded() const { return !m_loaded.empty(); }

private:
    Screens() = default;
    void endWhenNoneLoaded();
    // Centres a screen about to be shown where the one before it was.
    void placeAtCentre(QWidget *screen);
    // The size the user last gave this screen; whether it was maximised.
    bool restoreSize(Screen *screen);

    std::map<ScreenId, Factory> m_factories;
    std::map<ScreenId, Screen *> m_loaded;
    QPointer<Screen> m_lastShown;
    std::optional<QPoint> m_lastCentre;
    bool m_centreRead = false;
};

inline Screens &screens() { return Screens::instance(); }

} // namespace app
