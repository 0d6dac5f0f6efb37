/*
 * Gives a family of data screens their shared controls, connection handling and history records. A
 * subclass builds its form, calls wireConnectedControls() to tie the named buttons and actions to
 * the slots here, then runs loadConnectionState() at each load. The controls' look follows
 * frmConnect::lineUp(), and Compare stays disabled until readFilled() is called. Exit while
 * connected starts tmrDelay before sending the end of session, and the timer's slot closes the
 * port. Transfer history pairs a start entry with its ending entry through the file-level
 * g_started.
 */
#include "link/connecteddatascreen.h"
#include "app/sessionstate.h"
#include "db/database.h"
#include "history/historystore.h"
#include "link/frmcompare.h"
#include "link/frmconnect.h"
#include "reports/reportflow.h"
#include "ui/messages.h"
#include "ui/programtitle.h"
#include "ui/seam.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace comm {

// An empty connectName falls back to screenName, so Connect then leaves the screen's own name in
// CurrentScreen.
ConnectedDataScreen::ConnectedDataScreen(app::ScreenId id, QString screenName, QWidget *parent,
                                         QString connectName)
    : app::Screen(id, parent), tmrDelay(new QTimer(this)), m_screenName(std::move(screenName)),
      m_connectName(connectName.isEmpty() ? m_screenName : std::move(connectName))
{
    tmrDelay->setObjectName(QStringLiteral("tmrDelay"));
    // The timer repeats by default and is started only by cmdExit_Click while connected;
    // tmrDelay_Timer stops it on its first timeout.
    tmrDelay->setInterval(kEndOfSessionDelay);
    connect(tmrDelay, &QTimer::timeout, this, &ConnectedDataScreen::tmrDelay_Timer);
}

void ConnectedDataScreen::wireConnectedControls()
{
    // Both lookups search this screen's children by object name, so the form must hold every name
    // wired below.
    auto button = [this](const char *name) { return findChild<QAbstractButton *>(QLatin1String(name)); };
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    connect(button("cmdConnect"), &QAbstractButton::clicked, this, &ConnectedDataScreen::cmdConnect_Click);
    connect(button("cmdCompare"), &QAbstractButton::clicked, this, &ConnectedDataScreen::cmdCompare_Click);
    connect(button("cmdBack"), &QAbstractButton::clicked, this, &ConnectedDataScreen::cmdBack_Click);
    connect(button("cmdExit"), &QAbstractButton::clicked, this, &ConnectedDataScreen::cmdExit_Click);
    connect(button("optDatabase"), &QAbstractButton::clicked, this, &ConnectedDataScreen::optDatabase_Click);
    connect(action("mnuFileExit"), &QAction::triggered, this, &ConnectedDataScreen::mnuFileExit_Click);
    connect(action("mnuHelpHelp"), &QAction::triggered, this, &ConnectedDataScreen::mnuHelpHelp_Click);
    connect(action("mnuFileOpen"), &QAction::triggered, this, &ConnectedDataScreen::mnuFileOpen_Click);
    connect(action("mnuFileSave"), &QAction::triggered, this, &ConnectedDataScreen::mnuFileSave_Click);
    connect(action("mnuFileSaveAs"), &QAction::triggered, this, &ConnectedDataScreen::mnuFileSaveAs_Click);
    connect(action("mnuFilePrint"), &QAction::triggered, this, &ConnectedDataScreen::mnuFilePrint_Click);
    QAction *about = action("mnuHelpAbout");
    // A form with no mnuHelpAbout has its About wired through mnuFileAbout instead.
    connect(about ? about : action("mnuFileAbout"), &QAction::triggered, this, &ConnectedDataScreen::mnuHelpAbout_Click);
}

void ConnectedDataScreen::setConnectedLook(bool connected)
{
    findChild<QWidget *>(QStringLiteral("cmdConnect"))->setVisible(!connected);
    findChild<QWidget *>(QStringLiteral("lblConnected"))->setVisible(connected);
    findChild<QWidget *>(QStringLiteral("cmdWrite"))->setEnabled(connected);
    // Only cmdWriteChanges may be absent; the other widgets here are dereferenced unchecked.
    if (auto *changes = findChild<QWidget *>(QStringLiteral("cmdWriteChanges")))
        changes->setEnabled(connected);
    findChild<QWidget *>(QStringLiteral("optTarvix"))->setVisible(connected);
}

void ConnectedDataScreen::loadConnectionState()
{
    app::session().CurrentScreen = m_screenName;
    findChild<QRadioButton *>(QStringLiteral("optDatabase"))->setChecked(true);
    // Each load disables Compare again, so it is offered only after a read on this load has called
    // readFilled().
    findChild<QWidget *>(QStringLiteral("cmdCompare"))->setEnabled(false);
    // The look follows whether the line is really up, not the session's Connected flag.
    setConnectedLook(frmConnect::lineUp());
}

void ConnectedDataScreen::readFilled() { findChild<QWidget *>(QStringLiteral("cmdCompare"))->setEnabled(true); }

void ConnectedDataScreen::cmdCompare_Click()
{
    reports::Comparison shown;
    try {
        // When the database cannot give its side, the program ends through criticalThenEnd and the
        // Compare window is never opened.
        shown = comparison();
    } catch (const db::DbError &) {
        ui::criticalThenEnd(ui::kNoDatabase);
        return;
    }
    frmCompare::showComparison(shown);
}

void ConnectedDataScreen::showConnected() { setConnectedLook(frmConnect::lineUp()); }

void ConnectedDataScreen::lineFailed()
{
    // The line is marked lost before the controls change, so the screen offers Connect again.
    frmConnect::lineLost();
    setConnectedLook(false);
}

void ConnectedDataScreen::closeRequested() { cmdExit_Click(); }

namespace {
// The start of the transfer under way; one at a time, on this thread.
std::optional<history::Entry> g_started;
} // namespace

void ConnectedDataScreen::startInHistory(const QString &dataSet, history::Direction direction)
{
    // Each start replaces any earlier unfinished one; the in-progress entry is recorded at once so
    // an end that never comes leaves it standing.
    g_started = history::entryNow(app::session().BuildingName, dataSet, direction, history::Result::InProgress);
    g_started->via = frmConnect::lineDescription();
    recordInHistory(*g_started);
}

void ConnectedDataScreen::recordInHistory(const history::Entry &entry)
{
    const auto &database = app::session().ActiveDatabase;
    // With no database open nothing is recorded, and g_started is left as it was.
    if (!database)
        return;
    history::Entry made = entry;
    // Only a finished entry with the same building, data set and direction as the start takes its
    // time and clears it. A read started at 10:00:00 and ending with a result at 10:00:05 is
    // therefore recorded with 10:00:00.
    if (entry.result != history::Result::InProgress && g_started && g_started->building == entry.building &&
        g_started->dataSet == entry.dataSet && g_started->direction == entry.direction) {
        made.time = g_started->time;
        g_started.reset();
    }
    history::record(*database, made);
}

void ConnectedDataScreen::recordInHistory(const QString &dataSet, history::Direction direction, history::Result result,
                                          const QStringList &values)
{
    history::Entry entry = history::entryNow(app::session().BuildingName, dataSet, direction, result);
    entry.via = frmConnect::lineDescription();
    entry.values = values;
    recordInHistory(entry);
}

void ConnectedDataScreen::cmdConnect_Click()
{
    // The connection screen reads CurrentScreen to know which screen it serves.
    app::session().CurrentScreen = m_connectName;
    app::screens().show(app::ScreenId::Connect);
}

app::ScreenId ConnectedDataScreen::backTarget() const
{
    return app::session().Connected ? app::ScreenId::TransmitTenants : app::ScreenId::TenantList;
}

void ConnectedDataScreen::cmdBack_Click()
{
    // The question is asked only when not connected and the subclass reports unsent edits;
    // answering no keeps the screen.
    if (!app::session().Connected && hasUnsentEdits() && !ui::askYesNo(ui::kUnsentChanges, ui::kProgramTitle))
        return;
    // The target is shown before this screen unloads itself.
    app::screens().show(backTarget());
    app::screens().unload(screenId());
}

void ConnectedDataScreen::cmdExit_Click()
{
    // Without a connection there is no session to end, so the connection screen and this one
    // unload at once.
    if (!app::session().Connected) {
        app::screens().unload(app::ScreenId::Connect);
        app::screens().unload(screenId());
        return;
    }
    // Starting the timer before the send means a LinkError from the send still leaves the port to
    // be closed by tmrDelay_Timer.
    tmrDelay->start();
    try {
        frmConnect::sendEndOfSession();
    } catch (const LinkError &) {
        // The line is gone already; the timer still closes what is left.
    }
}

void ConnectedDataScreen::tmrDelay_Timer()
{
    // Stopping first keeps the repeating timer from firing again while the port closes and the
    // screen unloads.
    tmrDelay->stop();
    frmConnect::closeConnection();
    app::screens().unload(screenId());
}

// Reloading runs the subclass's load again, which chooses "Database Memory" through
// loadConnectionState().
void ConnectedDataScreen::optDatabase_Click() { app::screens().reload(screenId()); }

void ConnectedDataScreen::mnuFileExit_Click() { ui::seam().endProgram(); }

void ConnectedDataScreen::mnuHelpHelp_Click()
{
    app::session().CurrentScreen = m_screenName;
    app::screens().show(app::ScreenId::HelpFile);
}

void ConnectedDataScreen::mnuHelpAbout_Click() { app::screens().show(app::ScreenId::About); }

void ConnectedDataScreen::mnuFileOpen_Click() { reports::open(); }
void ConnectedDataScreen::mnuFileSave_Click() { reports::save(report()); }
void ConnectedDataScreen::mnuFileSaveAs_Click() { reports::saveAs(report()); }
void ConnectedDataScreen::mnuFilePrint_Click() { reports::print(report()); }

} // namespace comm
