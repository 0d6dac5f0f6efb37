#pragma once
// The program's name and version.
#include "app/screens.h"

namespace Ui {
class frmAbout;
}

namespace viewers {

class frmAbout final : public app::Screen {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;
    void load() override;

private:
    Ui::frmAbout *ui;
};

} // namespace viewers
