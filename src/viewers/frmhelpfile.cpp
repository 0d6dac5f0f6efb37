#include "viewers/frmhelpfile.h"
#include "app/sessionstate.h"
#include "ui/seam.h"
#include "ui_frmHelpFile.h"
#include "viewers/helptopics.h"

#include <QFile>

namespace viewers {

frmHelpFile::frmHelpFile(QWidget *parent) : app::Screen(app::ScreenId::HelpFile, parent), ui(new Ui::frmHelpFile)
{
    ui->setupUi(this);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmHelpFile::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmHelpFile::mnuFileExit_Click);
}

frmHelpFile::~frmHelpFile() { delete ui; }

void frmHelpFile::load()
{
    ui->txtFileDisplay->clear();
    const QString name = helpFileName(app::session().CurrentScreen);
    if (name.isEmpty())
        return;
    QFile file(helpFilePath(name));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        ui->txtFileDisplay->setPlainText(QString::fromUtf8(file.readAll()));
}

void frmHelpFile::mnuFileClose_Click() { app::screens().unload(app::ScreenId::HelpFile); }

void frmHelpFile::mnuFileExit_Click() { ui::seam().endProgram(); }

} // namespace viewers
