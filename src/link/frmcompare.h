#pragma once
// The database and the controller side by side for one data set: the count
// of differences at the top, each differing field coloured and signed, and
// the comparison's report through the shared Save, Save As and Print.
#include "app/screens.h"
#include "reports/comparison.h"

namespace Ui {
class frmCompare;
}

namespace comm {

class frmCompare final : public app::Screen {
    Q_OBJECT
public:
    explicit frmCompare(QWidget *parent = nullptr);
    ~frmCompare() override;
    void load() override;

    // Shows `comparison` in the Compare window, loaded afresh.
    static void showComparison(const reports::Comparison &comparison);
    static const reports::Comparison &shownComparison();

public Q_SLOTS:
    void chkDifferencesOnly_Click();
    void cmdClose_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();

private:
    Ui::frmCompare *ui;
};

} // namespace comm
