#pragma once
// The connection screen: opens the comm port (or connects to the building's
// device server on the network), dials through the modem when asked, checks
// that a controller answers "HI", and hands the connection to
// the screen that asked for it. It owns the line: while connected it stays
// loaded but hidden, every data screen reaches the line through it, and
// unloading it releases the port.
#include "app/screens.h"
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

    Ui::frmConnect *ui;
    ControllerLink m_line;
    QString m_via;
};

} // namespace comm
