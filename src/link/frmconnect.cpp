/*
 * Connects the controller by cable, modem or device server, over the ControllerLink this screen
 * owns, and gives the other screens static access to that line. Connect checks any network fields
 * and remembers the way and the address for the building. It then runs connectController with a
 * callback that shows the status and lets Abort interrupt the wait. Depending on the outcome it
 * stops, reports an abort, records a "not found", or marks the session connected and routes to the
 * calling screen. A line failure raised during a wait is queued to lineWentAway and handled by
 * lineLost, which closes the line once and refreshes the screens that use it. The flags m_aborted,
 * m_lossQueued and m_lossDealtWith carry this state between those calls.
 */
#include "link/frmconnect.h"
#include "app/desktopsettings.h"
#include "app/sessionstate.h"
#include "history/historystore.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "link/networkstore.h"
#include "ui/boxwidth.h"
#include "ui/dialogkeys.h"
#include "ui/fieldrulebinder.h"
#include "ui/messages.h"
#include "ui/seam.h"
#include "ui_frmConnect.h"

#include <QUrl>
#include <QHash>

namespace comm {

namespace {
// Ends the modem's hang-up command in cmdAbort_Click.
const QString kCarriageReturn = QStringLiteral("\r");
const QString kAborted = QStringLiteral("Aborted");
} // namespace

frmConnect::frmConnect(QWidget *parent) : app::Screen(app::ScreenId::Connect, parent), ui(new Ui::frmConnect)
{
    ui->setupUi(this);
    // While a wait has Back disabled, Escape does nothing either.
    ui::makeDialog(this, ui->cmdConnect, [this] {
        // Escape clicks Back only when Back is enabled, so it cannot leave the screen in the
        // middle of a dial.
        if (ui->cmdBack->isEnabled())
            ui->cmdBack->click();
    });
    // The number box takes only digits, "-" and ",". Any other key is refused with the message.
    ui::bindFieldRule(ui->txtNumber,
                      ui::FieldRule::onlyKeys(ui::kDigits + QStringLiteral("-,"),
                                              QStringLiteral("Dialing number entries must be 0 - 9, - or ,")));
    ui::bindFieldRule(ui->txtNetworkPort, ui::FieldRule::onlyKeys(ui::kDigits, kPortKeys));
    // Room for a usual host name whole, not only an address.
    ui->txtHost->setMinimumWidth(ui::widthShowing(ui->txtHost, {QStringLiteral("door-server-12.building.example.net")}));
    connect(ui->optDirect, &QRadioButton::clicked, this, &frmConnect::optDirect_Click);
    connect(ui->optModem, &QRadioButton::clicked, this, &frmConnect::optModem_Click);
    connect(ui->optNetwork, &QRadioButton::clicked, this, &frmConnect::optNetwork_Click);
    connect(ui->cmdConnect, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(ui->cmdAbort, &QPushButton::clicked, this, &frmConnect::cmdAbort_Click);
    connect(ui->cmdBack, &QPushButton::clicked, this, &frmConnect::cmdBack_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmConnect::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmConnect::mnuFileExit_Click);
    connect(ui->mnuHelpHelp, &QAction::triggered, this, &frmConnect::mnuHelpHelp_Click);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmConnect::mnuHelpAbout_Click);
    // A vanished device may report itself on every turn of the event loop:
    // one queued look is enough.
    connect(&m_line, &ControllerLink::lineFailed, this, [this] {
        // m_lossQueued stays true until lineWentAway runs, so repeated lineFailed signals in
        // between queue nothing more. The queued call runs after the emitting code has returned to
        // the event loop.
        if (m_lossQueued)
            return;
        m_lossQueued = true;
        QMetaObject::invokeMethod(this, &frmConnect::lineWentAway, Qt::QueuedConnection);
    });
}

frmConnect::~frmConnect() { delete ui; }

namespace {

// The way each building was last connected, in the desktop settings.
QString wayKey(const QString &building)
{
    // Percent-encoding keeps a "/" in a building name from starting a nested settings group. For
    // example, "North/South" becomes "LastConnection/North%2FSouth".
    return QStringLiteral("LastConnection/") + QString::fromLatin1(QUrl::toPercentEncoding(building));
}
const QString kByModem = QStringLiteral("modem");
const QString kByNetwork = QStringLiteral("network");
const QString kByCable = QStringLiteral("cable");

} // namespace

void frmConnect::load()
{
    // Each load starts at cable, and only a remembered modem or network way changes that. A value
    // of "cable", or any other value, leaves it.
    ui->optDirect->setChecked(true);
    showNumber(false);
    showNetwork(false);
    ui->cmdAbort->setEnabled(false);
    // The way this building was reached last time.
    const auto settings = app::desktopSettings();
    const QString building = app::session().BuildingName;
    // Without desktop settings or a building name, the way is empty and cable stays chosen.
    const QString way = settings && !building.isEmpty() ? settings->value(wayKey(building)).toString() : QString();
    if (way == kByModem) {
        ui->optModem->setChecked(true);
        // setChecked does not emit clicked, so the handler is called here to show and fill the
        // fields as a click would.
        optModem_Click();
    } else if (way == kByNetwork) {
        ui->optNetwork->setChecked(true);
        optNetwork_Click();
    }
}

void frmConnect::rememberWay()
{
    const QString building = app::session().BuildingName;
    // Network is checked first, then modem, and anything else is stored as cable.
    if (const auto settings = app::desktopSettings(); settings && !building.isEmpty())
        settings->setValue(wayKey(building), ui->optNetwork->isChecked() ? kByNetwork
                                             : ui->optModem->isChecked() ? kByModem
                                                                         : kByCable);
}

void frmConnect::showNumber(bool shown)
{
    ui->txtNumber->setVisible(shown);
    ui->lblNumber->setVisible(shown);
}

void frmConnect::showNetwork(bool shown)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->lblHost), static_cast<QWidget *>(ui->txtHost),
                       static_cast<QWidget *>(ui->lblNetworkPort), static_cast<QWidget *>(ui->txtNetworkPort),
                       static_cast<QWidget *>(ui->chkRfc2217)})
        w->setVisible(shown);
}

ControllerLink *frmConnect::connectedLine()
{
    auto *screen = app::screens().find<frmConnect>(app::ScreenId::Connect);
    return screen ? &screen->m_line : nullptr;
}

QString frmConnect::lineDescription()
{
    auto *screen = app::screens().find<frmConnect>(app::ScreenId::Connect);
    // m_via is set only by a successful connect. Before that, the description comes from the
    // session's comm port with no dial number.
    return screen && !screen->m_via.isEmpty() ? screen->m_via
                                              : comm::lineDescription(app::session().CommPort, std::nullopt);
}

ControllerLink &frmConnect::openLine()
{
    ControllerLink *line = connectedLine();
    // A missing screen and a closed line both throw LinkError, so callers handle them like any
    // line failure.
    if (!line || !line->IsOpen())
        throw LinkError("no connection holds an open line");
    return *line;
}

bool frmConnect::lineUp()
{
    const ControllerLink *line = connectedLine();
    // All three are required, because the session flag can still be true after the line has
    // closed.
    return app::session().Connected && line && line->IsOpen();
}

void frmConnect::lineWentAway()
{
    // Cleared first so a failure after this point queues a new look.
    m_lossQueued = false;
    // Closed already: the handler that was using the line has dealt with it.
    if (m_line.IsOpen())
        lineLost();
}

void frmConnect::lineLost(bool tell)
{
    auto *screen = app::screens().find<frmConnect>(app::ScreenId::Connect);
    if (screen) {
        // When the loss is already handled and the line is closed, the call returns, so the notice
        // appears once per loss. A successful connect resets m_lossDealtWith.
        if (screen->m_lossDealtWith && !screen->m_line.IsOpen())
            return;
        screen->m_lossDealtWith = true;
        screen->m_line.Close();
    }
    // While the program ends, no notice is shown and no screens are refreshed.
    if (ui::seam().ending())
        return;
    if (tell)
        ui::notice(ui::kNotResponding);
    // Each of these four screens that is loaded redraws its connected state.
    for (app::ScreenId id : {app::ScreenId::Settings, app::ScreenId::SpecialCodes, app::ScreenId::TransmitTenants,
                             app::ScreenId::TenantList})
        if (app::Screen *user = app::screens().find(id))
            user->showConnected();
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
    // The line is closed before the screen that owns it is unloaded.
    app::screens().unload(app::ScreenId::Connect);
}

void frmConnect::optDirect_Click()
{
    showNumber(false);
    showNetwork(false);
}

void frmConnect::optModem_Click()
{
    showNetwork(false);
    showNumber(true);
    const QString phone = app::session().BuildingPhone;
    // With no stored phone number, whatever was typed in the box stays, and the box takes focus.
    if (!phone.isEmpty())
        ui->txtNumber->setText(phone);
    else
        ui->txtNumber->setFocus();
}

// Only the database is read here: nothing goes on the network before Connect.
void frmConnect::optNetwork_Click()
{
    showNumber(false);
    showNetwork(true);
    std::optional<NetworkAddress> remembered;
    try {
        if (const QString building = app::session().BuildingName; !building.isEmpty())
            remembered = loadNetworkAddress(*db::Database::open(app::session().DatabasePath), building);
    } catch (const db::DbError &) {
        // Nothing remembered that can be read: the boxes stay as they are.
    }
    // Focus goes to the host only when nothing is remembered and the box is empty. Typed text is
    // left alone.
    if (remembered) {
        ui->txtHost->setText(remembered->host);
        ui->txtNetworkPort->setText(QString::number(remembered->port));
        ui->chkRfc2217->setChecked(remembered->rfc2217);
    } else if (ui->txtHost->text().isEmpty()) {
        ui->txtHost->setFocus();
    }
}

std::optional<NetworkAddress> frmConnect::networkAddress()
{
    const QString host = ui->txtHost->text();
    const QString port = ui->txtNetworkPort->text();
    // checkNetworkFields names the faulty field, which takes the focus after its message.
    if (const std::optional<AddressProblem> problem = checkNetworkFields(host, port)) {
        ui::notice(problem->message);
        (problem->field == AddressProblem::Host ? ui->txtHost : ui->txtNetworkPort)->setFocus();
        return std::nullopt;
    }
    return NetworkAddress{host.trimmed(), quint16(port.trimmed().toUInt()), ui->chkRfc2217->isChecked()};
}

// Kept for the building whether or not the controller answers, so a Retry or
// the next visit finds the address as typed.
void frmConnect::rememberAddress(const NetworkAddress &address)
{
    const QString building = app::session().BuildingName;
    // With no building there is nothing to file the address under.
    if (building.isEmpty())
        return;
    try {
        saveNetworkAddress(*db::Database::open(app::session().DatabasePath), building, address);
    } catch (const db::DbError &) {
        // Not remembered this time; the connection does not depend on it.
    }
}

// An attempt that reached no controller goes into the building's history
// too: it tells when the building was tried, and on which line.
void frmConnect::recordAttempt(const QString &via, history::Result result)
{
    const app::SessionState &s = app::session();
    // With no building there is nothing to record the attempt under.
    if (s.BuildingName.isEmpty())
        return;
    history::Entry entry = history::entryNow(s.BuildingName, history::kConnection, history::Direction::Connect, result);
    entry.via = via;
    try {
        // The session's open database is used when there is one. Otherwise the database at the
        // session's path is opened for this one record, and any failure only shows a notice.
        history::record(s.ActiveDatabase ? *s.ActiveDatabase : *db::Database::open(s.DatabasePath), entry);
    } catch (const db::DbError &) {
        ui::notice(history::kNotRecorded);
    }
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
    std::optional<NetworkAddress> address;
    if (ui->optNetwork->isChecked()) {
        // Bad network fields return before any button is disabled or any way remembered. A good
        // address is saved before the connection is tried.
        address = networkAddress();
        if (!address)
            return;
        rememberAddress(*address);
    }
    rememberWay();
    enableButtons(false);
    // Reset here so that only an Abort during this attempt counts.
    m_aborted = false;
    const std::optional<QString> dial =
        ui->optModem->isChecked() ? std::optional<QString>(ui->txtNumber->text()) : std::nullopt;
    // Worked out before the attempt, so the history record and m_via name the same line.
    const QString via = address ? comm::lineDescription(*address) : comm::lineDescription(app::session().CommPort, dial);
    try {
        ConnectOutcome outcome;
        // Abort may end the dial or the connection to a device server.
        auto abortable = [this](const QString &status) {
            // Called with true, the callback shows the status, enables Abort and lets it take
            // input during the wait. Called with false, it clears all three.
            return [this, status](bool waiting) {
                ui->lblStatus->setText(waiting ? status : QString());
                ui->cmdAbort->setEnabled(waiting);
                m_line.allowDuringWait(waiting ? ui->cmdAbort : nullptr);
            };
        };
        if (address)
            outcome = connectController(m_line, *address, abortable(QStringLiteral("Connecting\u2026")));
        else
            outcome = connectController(m_line, app::session().CommPort, dial,
                                        abortable(QStringLiteral("Dialing\u2026")));
        // The screen is left as it is, buttons still disabled, because an Ending outcome gets no
        // further handling.
        if (outcome == ConnectOutcome::Ending)
            return;
        // Tested before the plain "not found" case, so an aborted attempt writes no history and
        // does not show the "not found" screen.
        if (outcome == ConnectOutcome::NotFound && m_aborted) {
            // The user gave up: no controller was looked for, so none was missed.
            m_line.Close();
            enableButtons(true);
            ui->cmdAbort->setEnabled(false);
            ui->lblStatus->setText(kAborted);
            return;
        }
        if (outcome == ConnectOutcome::NotFound) {
            recordAttempt(via, history::Result::NotFound);
            notFound();
            return;
        }
        // The session is marked connected, the next loss will be handled again, and m_via keeps
        // the line's description for lineDescription.
        app::session().Connected = true;
        m_lossDealtWith = false;
        m_via = via;
        // Hidden rather than unloaded, because connectedLine finds the line through this loaded
        // screen.
        hide();
        routeToCaller();
        enableButtons(true);
    } catch (const LinkError &) {
        m_line.Close(); // before the message, so nothing else reports the same failure
        recordAttempt(via, history::Result::NotResponding);
        ui::notice(ui::kNotResponding);
        enableButtons(true);
    }
}

void frmConnect::routeToCaller()
{
    const QString caller = app::session().CurrentScreen;
    if (caller == QLatin1String("TenantList")) {
        // TenantList is unloaded only when the transmission screen actually showed.
        if (app::screens().show(app::ScreenId::TransmitTenants))
            app::screens().unload(app::ScreenId::TenantList);
    } else {
        // The transmission screen connects again after its line failed.
        static const QHash<QString, app::ScreenId> callers{{QStringLiteral("Settings"), app::ScreenId::Settings},
                                                          {QStringLiteral("SpecialCodes"), app::ScreenId::SpecialCodes},
                                                          {QStringLiteral("Tenants"), app::ScreenId::TransmitTenants}};
        // "Tenants" maps to the transmission screen. A caller name missing from the table leaves
        // every screen as it is.
        const auto named = callers.find(caller);
        if (named != callers.end())
            if (app::Screen *screen = app::screens().find(*named))
                screen->showConnected();
    }
}

// Abort is enabled only while a connect wait runs, so it marks that state.
bool frmConnect::closesDuringWait() const { return ui->cmdAbort->isEnabled(); }

void frmConnect::closeRequested()
{
    // The running wait is aborted first, then the normal close goes ahead.
    if (ui->cmdAbort->isEnabled())
        cmdAbort_Click();
    app::Screen::closeRequested();
}

void frmConnect::cmdAbort_Click()
{
    // Set before the wait is interrupted, so cmdConnect_Click sees the abort when
    // connectController returns NotFound.
    m_aborted = true;
    ui->cmdAbort->setEnabled(false);
    // A modem hangs up; a connection still being made is simply dropped.
    if (!m_line.onNetwork()) {
        try {
            // A write failure is ignored here, and interruptWait below runs in every case.
            m_line.WriteText(QStringLiteral("ATH0"));
            m_line.WriteText(kCarriageReturn);
        } catch (const LinkError &) {
            // The dial wait ends below and its own checks report the line.
        }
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
