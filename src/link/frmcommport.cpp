/*
 * Lets the user choose the comm port number. Load fills the box with 1 to 255 and puts the
 * session's current port in its editable text, and every edit shows beside it the device that
 * number stands for. Retry checks the typed number, stores it in the session and in the setup file
 * in the application folder, then unloads the screen. Cancel and File Close unload without storing
 * anything, and Exit ends the program.
 */
#include "link/frmcommport.h"
#include "app/appfolder.h"
#include "app/numericreading.h"
#include "app/sessionstate.h"
#include "app/setupfile.h"
#include "link/portnaming.h"
#include "ui/dialogkeys.h"
#include "ui/seam.h"
#include "ui_frmCommPort.h"

namespace comm {

std::optional<qint16> typedCommPort(const QString &text) { return app::toInt16(app::valueOf(text)); }

frmCommPort::frmCommPort(QWidget *parent) : app::Screen(app::ScreenId::CommPort, parent), ui(new Ui::frmCommPort)
{
    ui->setupUi(this);
    connect(ui->cmdRetry, &QPushButton::clicked, this, &frmCommPort::cmdRetry_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmCommPort::cmdCancel_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmCommPort::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmCommPort::mnuFileExit_Click);
    connect(ui->cmbPort, &QComboBox::editTextChanged, this, &frmCommPort::showDevice);
    // The lambda given to makeDialog clicks Cancel, so that path ends as Cancel does and stores
    // nothing.
    ui::makeDialog(this, ui->cmdRetry, [this] { ui->cmdCancel->click(); });
}

frmCommPort::~frmCommPort() { delete ui; }

void frmCommPort::load()
{
    ui->cmbPort->clear();
    // The list only offers 1 to 255. A typed number beyond it is still taken if it fits a 16-bit
    // port.
    for (int port = 1; port <= 255; ++port)
        ui->cmbPort->addItem(QString::number(port));
    ui->cmbPort->setEditText(QString::number(app::session().CommPort));
    // Called directly so the label matches the starting text even when placing it raised no edit
    // signal.
    showDevice(ui->cmbPort->currentText());
}

// Beside the number, the device it stands for on this machine.
void frmCommPort::showDevice(const QString &text)
{
    const std::optional<qint16> port = typedCommPort(text);
    // Text that gives no port, such as 99999 (beyond 32767), clears the label instead of leaving
    // the previous device shown.
    ui->lblDevice->setText(port ? deviceForCommPort(*port) : QString());
}

void frmCommPort::cmdRetry_Click()
{
    const std::optional<qint16> port = typedCommPort(ui->cmbPort->currentText());
    // A rejected number leaves both the session and the setup file untouched and keeps the screen
    // open.
    if (!port) {
        ui::notice(QStringLiteral("The Comm Port number is too large"));
        ui->cmbPort->setFocus();
        return;
    }
    // The session and the setup file are given the same number before the screen goes.
    app::session().CommPort = *port;
    app::rewriteCommPort(app::appFolder(), *port);
    app::screens().unload(app::ScreenId::CommPort);
}

void frmCommPort::cmdCancel_Click() { app::screens().unload(app::ScreenId::CommPort); }

void frmCommPort::mnuFileClose_Click() { app::screens().unload(app::ScreenId::CommPort); }

void frmCommPort::mnuFileExit_Click() { ui::seam().endProgram(); }

} // namespace comm
