#pragma once
// The help text of the screen named by CurrentScreen, read-only.
#include "app/screens.h"

namespace Ui {
class frmHelpFile;
}

namespace viewers {

class frmHelpFile final : public app::Screen {
    Q_OBJECT
public:
    explicit frmHelpFile(QWidget *parent = nullptr);
    ~frmHelpFile() override;
    void load() override;

public Q_SLOTS:
    void mnuFileClose_Click();
    void mnuFileExit_Click();

private:
    Ui::frmHelpFile *ui;
};

} // namespace viewers
