#include "viewers/frmopenfile.h"
#include "app/sessionstate.h"
#include "reports/reportflow.h"
#include "ui/seam.h"
#include "ui/dialogkeys.h"
#include "ui/programtitle.h"
#include "ui_frmOpenFile.h"
#include "viewers/helptopics.h"

#include <QFile>
#include <QPrinter>
#include <QSaveFile>

namespace viewers {

frmOpenFile::frmOpenFile(QWidget *parent) : app::Screen(app::ScreenId::OpenFile, parent), ui(new Ui::frmOpenFile)
{
    ui->setupUi(this);
    ui::pressButtonsOnEnter(this);
    connect(ui->mnuFilePrint, &QAction::triggered, this, &frmOpenFile::mnuFilePrint_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmOpenFile::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmOpenFile::mnuFileExit_Click);
}

frmOpenFile::~frmOpenFile() { delete ui; }

void frmOpenFile::load()
{
    ui->txtFileDisplay->clear();
    m_loadedText.clear();
    const QString path = app::session().ViewFileName;
    if (path.isEmpty())
        return;
    QFile file(path);
    // Read only: a report the user may read but not write still shows. One
    // chosen by name that is not there yet opens, and is made, empty.
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            QFile(path).open(QIODevice::WriteOnly);
        return;
    }
    ui->txtFileDisplay->setPlainText(QString::fromUtf8(file.readAll()));
    // Compared with what the box shows, so line ends alone never count as a change.
    m_loadedText = ui->txtFileDisplay->toPlainText();
}

void frmOpenFile::mnuFileClose_Click()
{
    const QString text = ui->txtFileDisplay->toPlainText();
    if (text != m_loadedText &&
        ui::seam().message({QStringLiteral("This file has changed.  Would you like to save the changes?"),
                            ui::kProgramTitle, ui::Icon::None, ui::Buttons::YesNo}) == ui::Answer::Yes) {
        QSaveFile file(app::session().ViewFileName);
        const QByteArray bytes = viewerFileBytes(text);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    }
    app::screens().unload(app::ScreenId::OpenFile);
}

void frmOpenFile::mnuFilePrint_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!ui::seam().choosePrinter(printer))
        return;
    // The file as stored is printed, not the edits in the box.
    QFile file(app::session().ViewFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    reports::printLines(printer, storedFilePrintLines(file.readAll()));
}

void frmOpenFile::mnuFileExit_Click() { ui::seam().endProgram(); }

} // namespace viewers
