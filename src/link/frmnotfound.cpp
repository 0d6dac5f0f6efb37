#include "link/frmnotfound.h"
#include "app/sessionstate.h"
#include "link/frmconnect.h"
#include "ui/dialogkeys.h"
#include "ui/seam.h"
#include "ui_frmNotFound.h"

#include <QPushButton>

namespace comm {

frmNotFound::frmNotFound(QWidget *parent) : app::Screen(app::ScreenId::NotFound, parent), ui(new Ui::frmNotFound)
{
    ui->setupUi(this);
    connect(ui->cmdRetry, &QPushButton::clicked, this, &frmNotFound::cmdRetry_Click);
    connect(ui->cmdChange, &QPushButton::clicked, this, &frmNotFound::cmdChange_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmNotFound::cmdCancel_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmNotFound::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmNotFound::mnuFileExit_Click);
    connect(ui->mnuHelpHelp, &QAction::triggered, this, &frmNotFound::mnuHelpHelp_Click);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmNotFound::mnuHelpAbout_Click);
    ui::makeDialog(this, ui->cmdRetry, [this] { ui->cmdCancel->click(); });
}

frmNotFound::~frmNotFound() { delete ui; }

// After a try on the network the dialog names the device server instead of the comm port.
void frmNotFound::load()
{
    // The two labels read as one phrase: one blank between them, not the layout's gap.
    ui->layoutMessage->setSpacing(fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    const ControllerLink *line = frmConnect::connectedLine();
    if (line && line->onNetwork()) {
        ui->lblNotFound->setText(QStringLiteral("Tarvix not found at"));
        ui->lblCommPort->setText(line->deviceName());
        return;
    }
    ui->lblNotFound->setText(QStringLiteral("Tarvix not found on Comm"));
    ui->lblCommPort->setText(QString::number(app::session().CommPort));
}

// Retry tries again: the connection screen, still open behind this dialog,
// connects once more as it was set (the port, the number, the address);
// without it, the screen that asked presses its own Connect.
void frmNotFound::cmdRetry_Click()
{
    app::screens().unload(app::ScreenId::NotFound);
    static const QHash<QString, app::ScreenId> callers{
        {QStringLiteral("Settings"), app::ScreenId::Settings},
        {QStringLiteral("SpecialCodes"), app::ScreenId::SpecialCodes},
        {QStringLiteral("TenantList"), app::ScreenId::TenantList},
        {QStringLiteral("Tenants"), app::ScreenId::TransmitTenants}};
    const auto caller = callers.find(app::session().CurrentScreen);
    if (caller == callers.end())
        return;
    if (app::Screen *connection = app::screens().find(app::ScreenId::Connect); connection && connection->isVisible())
        if (auto *connectButton = connection->findChild<QPushButton *>(QStringLiteral("cmdConnect"))) {
            // After this handler, so the dialog is gone before the next attempt's waits.
            QMetaObject::invokeMethod(connectButton, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
    if (app::Screen *screen = app::screens().find(caller.value()))
        if (auto *connectButton = screen->findChild<QPushButton *>(QStringLiteral("cmdConnect")))
            connectButton->click();
}

void frmNotFound::cmdChange_Click()
{
    app::screens().unload(app::ScreenId::NotFound);
    app::screens().show(app::ScreenId::CommPort);
}

void frmNotFound::cmdCancel_Click() { app::screens().unload(app::ScreenId::NotFound); }

void frmNotFound::mnuFileClose_Click() { app::screens().unload(app::ScreenId::NotFound); }

void frmNotFound::mnuFileExit_Click() { ui::seam().endProgram(); }

void frmNotFound::mnuHelpHelp_Click()
{
    app::session().CurrentScreen = QStringLiteral("NotFound");
    app::screens().show(app::ScreenId::HelpFile);
}

void frmNotFound::mnuHelpAbout_Click() { app::screens().show(app::ScreenId::About); }

} // namespace comm
