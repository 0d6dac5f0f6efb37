#pragma once
// The tenant transmission screen, shown only while connected: writes the
// building's tenant list into the controller record by record, reads the
// records back into its list, and reports the list. Against the last known
// state of the controller it writes the changed records only. Every write and
// read goes into the programming history.
#include "history/historyentry.h"
#include "link/connecteddatascreen.h"

#include <optional>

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
    void cmdWriteChanges_Click();
    void optTarvix_Click();
    void cmdSettings_Click();
    void cmdSpecialCodes_Click();

protected:
    app::ScreenId backTarget() const override { return app::ScreenId::TenantList; }
    reports::Report report() const override;
    reports::Comparison comparison() const override;

private:
    QStringList listLines() const;
    // "Write changes only" offered against the controller's last known state.
    void updateChangesOffer();
    // Writes `records` of `lines` with the progress window, says how it went,
    // and adds the write to the programming history.
    void writeAndRecord(const QStringList &lines, const QList<int> &records, bool changesOnly);
    std::optional<history::KnownState> m_known;
    Ui::frmTransmitTenants *ui;
};

} // namespace tenants
