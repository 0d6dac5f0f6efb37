#include "link/frmconnect.h"
#include "app/sessionstate.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "ui/dialogkeys.h"
#include "ui/fieldrulebinder.h"
#include "ui/messages.h"
#include "ui/seam.h"
#include "ui_frmConnect.h"

#include <QHash>

namespace comm {

namespace {
const QString kCarriageReturn = QStringLiteral("\r");
}

frmConnect::frmConnect(QWidget *parent) : app::Screen(app::ScreenId::Connect, parent), ui(new Ui::frmConnect)
{
    ui->setupUi(this);
    // While a wait has Back disabled, Escape does nothing either.
    ui::makeDialog(this, ui->cmdConnect, [this] {
        if (ui->cmdBack->isEnabled())
            ui->cmdBack->click();
    });
    ui::bindFieldRule(ui->txtNumber,
                      ui::FieldRule::onlyKeys(ui::kDigits + QStringLiteral("-,"),
                                              QStringLiteral("Dialing number entries must be 0 - 9, - or ,")));
    connect(ui->optDirect, &QRadioButton::clicked, this, &frmConnect::optDirect_Click);
    connect(ui->optModem, &QRadioButton::clicked, this, &frmConnect::optModem_Click);
    connect(ui->cmdConnect, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(ui->cmdAbort, &QPushButton::clicked, this, &frmConnect::cmdAbort_Click);
    connect(ui->cmdBack, &QPushButton::clicked, this, &frmConnect::cmdBack_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmConnect::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmConnect::mnuFileExit_Click);
    connect(ui->mnuHelpHelp, &QAction::triggered, this, &frmConnect::mnuHelpHelp_Click);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmConnect::mnuHelpAbout_Click);
}

frmConnect::~frmConnect() { delete ui; }

void frmConnect::load()
{
    ui->optDirect->setChecked(true);
    ui->txtNumber->hide();
    ui->lblNumber->hide();
    ui->cmdAbort->setEnabled(false);
}

ControllerLink *frmConnect::connectedLine()
{
    auto *screen = app::screens().find<frmConnect>(app::ScreenId::Connect);
    return screen ? &screen->m_line : nullptr;
}

QString frmConnect::lineDescription()
{
    auto *screen = app::screens().find<frmConnect>(app::ScreenId::Connect);
    return screen && !screen->m_via.isEmpty() ? screen->m_via
                                              : comm::lineDescription(app::session().CommPort, std::nullopt);
}

ControllerLink &frmConnect::openLine()
{
    ControllerLink *line = connectedLine();
    if (!line || !line->IsOpen())
        throw LinkError("no connection holds an open line");
    return *line;
}

void frmConnect::sendEndOfSession()
{
    if (ControllerLink *line = connectedLine())
        endSession(*line);
}

void frmConnect::closeConnection()
{
    if (ControllerLink *line = connectedLine())
        line->Close();
    app::screens().unload(app::ScreenId::Connect);
}

void frmConnect::optDirect_Click()
{
    ui->txtNumber->hide();
    ui->lblNumber->hide();
}

void frmConnect::optModem_Click()
{
    ui->txtNumber->show();
    ui->lblNumber->show();
    const QString phone = app::session().BuildingPhone;
    if (!phone.isEmpty())
        ui->txtNumber->setText(phone);
    else
        ui->txtNumber->setFocus();
}

void frmConnect::enableButtons(bool enabled)
{
    ui->cmdConnect->setEnabled(enabled);
    ui->cmdBack->setEnabled(enabled);
}

// Every "not found" outcome closes the port, so a Retry starts afresh.
void frmConnect::notFound()
{
    m_line.Close();
    enableButtons(true);
    ui->cmdAbort->setEnabled(false);
    app::screens().show(app::ScreenId::NotFound);
}

void frmConnect::cmdConnect_Click()
{
    enableButtons(false);
    const std::optional<QString> dial =
        ui->optModem->isChecked() ? std::optional<QString>(ui->txtNumber->text()) : std::nullopt;
    try {
        const ConnectOutcome outcome =
            connectController(m_line, app::session().CommPort, dial, [this](bool dialing) {
                ui->lblStatus->setText(dialing ? QStringLiteral("Dialing\u2026") : QString());
                ui->cmdAbort->setEnabled(dialing);
                m_line.allowDuringWait(dialing ? ui->cmdAbort : nullptr);
            });
        if (outcome == ConnectOutcome::Ending)
            return;
        if (outcome == ConnectOutcome::NotFound) {
            notFound();
            return;
        }
        app::session().Connected = true;
        m_via = comm::lineDescription(app::session().CommPort, dial);
        hide();
        routeToCaller();
        enableButtons(true);
    } catch (const LinkError &) {
        m_line.allowDuringWait(nullptr);
        ui->lblStatus->clear();
        ui->cmdAbort->setEnabled(false);
        ui::notice(ui::kNotResponding);
        m_line.Close();
        enableButtons(true);
    }
}

void frmConnect::routeToCaller()
{
    const QString caller = app::session().CurrentScreen;
    if (caller == QLatin1String("TenantList")) {
        if (app::screens().show(app::ScreenId::TransmitTenants))
            app::screens().unload(app::ScreenId::TenantList);
    } else {
        // The transmission screen connects again after its line failed.
        static const QHash<QString, app::ScreenId> callers{{QStringLiteral("Settings"), app::ScreenId::Settings},
                                                          {QStringLiteral("SpecialCodes"), app::ScreenId::SpecialCodes},
                                                          {QStringLiteral("Tenants"), app::ScreenId::TransmitTenants}};
        const auto named = callers.find(caller);
        if (named != callers.end())
            if (app::Screen *screen = app::screens().find(*named))
                screen->showConnected();
    }
}

void frmConnect::cmdAbort_Click()
{
    ui->cmdAbort->setEnabled(false);
    try {
        m_line.WriteText(QStringLiteral("ATH0"));
        m_line.WriteText(kCarriageReturn);
    } catch (const LinkError &) {
        // The dial wait ends below and its own checks report the line.
    }
    m_line.interruptWait();
}

void frmConnect::cmdBack_Click() { app::screens().unload(app::ScreenId::Connect); }

void frmConnect::mnuFileClose_Click() { app::screens().unload(app::ScreenId::Connect); }

void frmConnect::mnuFileExit_Click() { ui::seam().endProgram(); }

void frmConnect::mnuHelpHelp_Click()
{
    app::session().CurrentScreen = QStringLiteral("Connect");
    app::screens().show(app::ScreenId::HelpFile);
}

void frmConnect::mnuHelpAbout_Click() { app::screens().show(app::ScreenId::About); }

} // namespace comm
