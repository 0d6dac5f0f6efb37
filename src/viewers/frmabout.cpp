/*
 * The About screen: load shows the version text, and OK, Escape and an unclaimed Enter all end in
 * unloading the screen through the screen registry.
 */
#include "viewers/frmabout.h"
#include "app/appfolder.h"
#include "ui/dialogkeys.h"
#include "ui_frmAbout.h"

namespace viewers {

frmAbout::frmAbout(QWidget *parent) : app::Screen(app::ScreenId::About, parent), ui(new Ui::frmAbout)
{
    ui->setupUi(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, [] { app::screens().unload(app::ScreenId::About); });
    ui::makeDialog(this, ui->cmdOK, [this] { ui->cmdOK->click(); });
}

frmAbout::~frmAbout() { delete ui; }

void frmAbout::load() { ui->lblVersion->setText(app::programVersionText()); }

} // namespace viewers
