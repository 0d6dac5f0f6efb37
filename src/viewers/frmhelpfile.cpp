#include "viewers/frmhelpfile.h"
#include "app/sessionstate.h"
#include "ui/dialogkeys.h"
#include "ui/fixedfont.h"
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
    ui::makeDialog(this, nullptr, [this] { mnuFileClose_Click(); });
}

frmHelpFile::~frmHelpFile() { delete ui; }

void frmHelpFile::load()
{
    ui->txtFileDisplay->clear();
    const QString name = helpFileName(app::session().CurrentScreen);
    if (name.isEmpty())
        return;
    QFile file(helpFilePath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    // The texts line up their columns with blanks.
    ui->txtFileDisplay->setFont(ui::equalAdvanceFont(font(), text));
    ui->txtFileDisplay->setPlainText(text);
}

void frmHelpFile::mnuFileClose_Click() { app::screens().unload(app::ScreenId::HelpFile); }

void frmHelpFile::mnuFileExit_Click() { ui::seam().endProgram(); }

} // namespace viewers
