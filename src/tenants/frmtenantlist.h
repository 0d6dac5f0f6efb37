#pragma once
// The tenant list: the selected building's tenants, one of them in the Modify
// boxes under the field rules, Add Tenant, Clear and Apply to change the list,
// and the way on to the controller, the settings and the special codes. Every
// Apply reloads it from the table.
#include "app/screens.h"
#include "tenants/tenantrules.h"

#include <QTimer>

class QLineEdit;

namespace Ui {
class frmTenantList;
}

namespace tenants {

class frmTenantList final : public app::Screen {
    Q_OBJECT
public:
    // The controller hangs up on "BY"; the port is closed once it has had time to.
    static constexpr int kDisconnectMilliseconds = 250;

    explicit frmTenantList(QWidget *parent = nullptr);
    ~frmTenantList() override;
    void load() override;
    // Next and Disconnect only while the port is really open.
    void showConnected() override;

    QTimer *tmrDelay2;

public Q_SLOTS:
    void lstTenantList_Click();
    void cmdAddTenant_Click();
    void cmdApply_Click();
    void cmdClear_Click();
    void cmdConnect_Click();
    void cmdBack_Click();
    void cmdExit_Click();
    void cmdSettings_Click();
    void cmdSpecialCodes_Click();
    void tmrDelay2_Timer();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();
    void mnuHelpAbout_Click();
    void mnuHelpHelp_Click();

protected:
    // The close button is Exit while connected: "BY", the port released, the end.
    void closeRequested() override;

private:
    // After Apply's reload: the stored tenant selected and shown, and a shared code said.
    bool selectApplied(const QStringList &lines);
    TenantFields boxes() const;
    void showBoxes(const TenantFields &fields);
    QLineEdit *box(Box which) const;
    void showConnectionCaptions(bool connected);
    void alignHeadings();
    void endControllerSession();

    Ui::frmTenantList *ui;
    // Set by Add Tenant until the Apply that adds the row; a list click keeps
    // it, so a picked line can be copied into the new location.
    bool blnNew = false;
    // The table's current row: the first after loading, then the one last
    // selected. "Delete Unit number?" answered No gives its unit back.
    TenantFields m_current;
};

} // namespace tenants
