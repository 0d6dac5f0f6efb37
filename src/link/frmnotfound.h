#pragma once
// Shown when no controller answers: retry from the screen that asked, change
// the comm port, or give up.
#include "app/screens.h"

namespace Ui {
class frmNotFound;
}

namespace comm {

class frmNotFound final : public app::Screen {
    Q_OBJECT
public:
    explicit frmNotFound(QWidget *parent = nullptr);
    ~frmNotFound() override;
    void load() override;

public Q_SLOTS:
    void cmdRetry_Click();
    void cmdChange_Click();
    void cmdCancel_Click();
    void mnuFileClose_Click();
    void mnuFileExit_Click();
    void mnuHelpHelp_Click();
    void mnuHelpAbout_Click();

private:
    Ui::frmNotFound *ui;
};

} // namespace comm
