#pragma once
// The special codes screen: shows and edits the selected building's master
// entry code and five maintenance entry codes, writes them to the database and
// the connected controller, and reads the controller's codes into its boxes
// without storing them. Connection, Back, Exit, Help, About and "Database
// Memory" are the shared behaviour of the connected data screens.
#include "link/connecteddatascreen.h"
#include "specialcodes/specialcodes.h"

class QLineEdit;

namespace Ui {
class frmSpecialCodes;
}

namespace specialcodes {

class frmSpecialCodes final : public comm::ConnectedDataScreen {
    Q_OBJECT
public:
    explicit frmSpecialCodes(QWidget *parent = nullptr);
    ~frmSpecialCodes() override;
    void load() override;

public Q_SLOTS:
    void cmdWrite_Click();
    void optTarvix_Click();

private:
    QLineEdit *box(int entry) const;
    Codes shownCodes() const;
    bool hasUnsentEdits() const override { return shownCodes() != m_stored; }
    Codes m_stored; // as the database holds them
    reports::Report report() const override;
    reports::Comparison comparison() const override;
    void showCodes(const Codes &codes);

    Ui::frmSpecialCodes *ui;
};

} // namespace specialcodes
