#pragma once
// The connection screen: opens the comm port (or connects to the building's
// device server on the network), dials through the modem when asked, checks
// that a controller answers "HI", and hands the connection to
// the screen that asked for it. It owns the line: while connected it stays
// loaded but hidden, every data screen reaches the line through it, and
// unloading it releases the port.
#include "app/screens.h"
#include "history/historyentry.h"
#include "link/controllerlink.h"

namespace Ui {
class frmConnect;
}

namespace comm {

class frmConnect final : public app::Screen {
    Q_OBJECT
public:
    explicit frmConnect(QWidget *parent = nullptr);
    ~frmConnect() override;
    void load() override;

    ControllerLink &line() { return m_line; }

    // The line of the loaded connection screen, or null when there is none.
    static ControllerLink *connectedLine();
    // The open line; throws LinkError when no connection holds one.
    static ControllerLink &openLine();
    // End of session: settings applied again and "BY" sent on the open port.
    static void sendEndOfSession();
    // After the end-of-session delay: the port closed and this screen unloaded.
    static void closeConnection();
    // How the open line was reached, for the programming history.
    static QString lineDescription();
    // Connected, and the port really open: what the screens show.
    static bool lineUp();
    // The one way a line that went away is dealt with, whoever finds it
    // first: the port closed, "The Tarvix is not responding" once (unless
    // `tell` is false, for a handler with its own message), and every screen
    // that uses the line showing Connect again.
    static void lineLost(bool tell = true);

public Q_SLOTS:
    void optDirect_Click();
    void optModem_Click();
    void optNetwork_Click();
    void cmdConnect_Click();
    void cmdAbort_Click();
    void cmdBack_Click();
    void mnuFileClose_Click();
    void mnuFileExit_Click();
    void mnuHelpHelp_Click();
    void mnuHelpAbout_Click();

protected:
    // A close while the modem dials or the network connects is Abort, then the
    // screen closes; other waits refuse it.
    bool closesDuringWait() const override;
    void closeRequested() override;

private:
    void notFound();
    void routeToCaller();
    void enableButtons(bool enabled);
    void showNumber(bool shown);
    void showNetwork(bool shown);
    // The address in the boxes, or none after telling the user what is wrong.
    std::optional<NetworkAddress> networkAddress();
    void rememberWay();
    void rememberAddress(const NetworkAddress &address);
    void recordAttempt(const QString &via, history::Result result);
    // A failure the line reported outside any handler (an adapter pulled
    // while the screen is idle); queued, so the port is not closed inside
    // its own notification.
    void lineWentAway();

    Ui::frmConnect *ui;
    ControllerLink m_line;
    QString m_via;
    bool m_lossQueued = false;
    bool m_aborted = false; // by the user, during this Connect
    bool m_lossDealtWith = false;
};

} // namespace comm
