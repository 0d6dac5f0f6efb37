#pragma once
// The tenant transmission screen, shown only while connected: writes the
// building's tenant list into the controller record by record, reads the
// records back into its list, and reports the list.
#include "link/connecteddatascreen.h"

namespace Ui {
class frmTransmitTenants;
}

namespace tenants {

class frmTransmitTenants final : public comm::ConnectedDataScreen {
    Q_OBJECT
public:
    explicit frmTransmitTenants(QWidget *parent = nullptr);
    ~frmTransmitTenants() override;
    void load() override;

public Q_SLOTS:
    void cmdWrite_Click();
    void optTarvix_Click();
    void cmdSettings_Click();
    void cmdSpecialCodes_Click();

protected:
    app::ScreenId backTarget() const override { return app::ScreenId::TenantList; }
    reports::Report report() const override;
    reports::Comparison comparison() const override;

private:
    QStringList listLines() const;
    Ui::frmTransmitTenants *ui;
};

} // namespace tenants
