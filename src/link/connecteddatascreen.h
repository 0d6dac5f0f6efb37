#pragma once
// What the settings, special codes and tenant transmission screens share:
// the connected and not-connected states of their controls, Connect, Back by
// Connected, Exit that ends the controller session ("BY", then the port closed
// by tmrDelay 250 ms later), "Database Memory" reloading, Help and About, and
// the report's Open, Save, Save As and Print of what report() lays out, and
// Compare, offered once a read has filled the screen, which shows
// comparison() in the Compare window.
// A subclass builds its form, then calls wireConnectedControls(); its form
// must hold cmdConnect, cmdWrite, cmdCompare, cmdBack, cmdExit, lblConnected, optTarvix,
// optDatabase and the actions mnuFileOpen, mnuFileSave, mnuFileSaveAs,
// mnuFilePrint, mnuFileExit, mnuHelpHelp and mnuHelpAbout (or mnuFileAbout).
#include "app/screens.h"
#include "history/historyentry.h"
#include "reports/comparison.h"
#include "reports/report.h"

#include <QTimer>

class QAbstractButton;
class QLabel;

namespace comm {

class ConnectedDataScreen : public app::Screen {
    Q_OBJECT
public:
    // `screenName` is the CurrentScreen value ("Settings", "SpecialCodes");
    // `connectName`, when given, the one Connect leaves for the connection
    // screen instead.
    ConnectedDataScreen(app::ScreenId id, QString screenName, QWidget *parent = nullptr,
                        QString connectName = QString());

    // Connected: Connect hidden, "Connected" shown, Write enabled, "Tarvix Memory"
    // offered; but only while the line is really open, so a screen whose port
    // was closed by a failure offers Connect again.
    void showConnected() override;

    QTimer *tmrDelay;

    // Records that a write or read begins ("in progress"), so one that never
    // ends (the program killed, the power gone) reads "interrupted"; the entry
    // that records its end takes the same time and stands in its place.
    static void startInHistory(const QString &dataSet, history::Direction direction);
    // Adds a write or read to the building's programming history, when a
    // database is open; `entry` as the screen made it.
    static void recordInHistory(const history::Entry &entry);
    // The same for a data set carried in `values` (the messages as the line
    // carries them), on the line in use, at this moment.
    static void recordInHistory(const QString &dataSet, history::Direction direction, history::Result result,
                                const QStringList &values);

public Q_SLOTS:
    void cmdConnect_Click();
    void cmdCompare_Click();
    void cmdBack_Click();
    void cmdExit_Click();
    void tmrDelay_Timer();
    void optDatabase_Click();
    void mnuFileExit_Click();
    void mnuHelpHelp_Click();
    void mnuHelpAbout_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();

protected:
    // What the screen shows now, as its text report.
    virtual reports::Report report() const = 0;
    // The database's values beside those a read put on screen. Throws
    // db::DbError when the database cannot give its side.
    virtual reports::Comparison comparison() const = 0;
    // A read has filled the screen: Compare is offered.
    void readFilled();
    // Values on screen that differ from what the database holds: edits that
    // only a write stores.
    virtual bool hasUnsentEdits() const { return false; }
    // Where Back leads: the transmission screen while connected, else the tenant list.
    virtual app::ScreenId backTarget() const;
    void wireConnectedControls();
    // The first part of every load: CurrentScreen, "Database Memory" chosen,
    // the controls as Connected says.
    void loadConnectionState();
    const QString &screenName() const { return m_screenName; }
    // The line failed under a transfer: "The Tarvix is not responding", the
    // port closed, and the screen showing it.
    void lineFailed();
    // The window's close button is Exit.
    void closeRequested() override;

private:
    void setConnectedLook(bool connected);
    QString m_screenName;
    QString m_connectName;
};

} // namespace comm
