/*
 * Shows the building's tenants as a list and edits one at a time in the boxes beside it. load
 * fills the list from the session's record set and picks the current tenant, and a click moves the
 * record set to the clicked line's location. Apply passes the boxes through checkApply and
 * storeTenant, leaves the stored location in g_applied and asks for a reload, so load can select
 * that location again. While the controller line is up, Connect and Back act as Next and
 * Disconnect, and tmrDelay2 closes the port after a disconnect.
 */
#include "tenants/frmtenantlist.h"
#include "tenants/sharedcodes.h"
#include "reports/reportflow.h"
#include "tenants/tenantheadings.h"
#include "tenants/tenantreport.h"
#include "app/sessionstate.h"
#include "link/frmconnect.h"
#include "tenants/tenantstore.h"
#include "ui/boxwidth.h"
#include "ui/fixedfont.h"
#include "ui/fieldrulebinder.h"
#include "ui/dialogkeys.h"
#include "ui/programtitle.h"
#include "ui/messages.h"
#include "ui/seam.h"
#include "ui_frmTenantList.h"

#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace tenants {

namespace {
// Stored in the session as the current screen on every load, and before Connect or Help is shown.
const QString kScreenName = QStringLiteral("TenantList");
const QString kConnect = QStringLiteral("Connect");
const QString kNext = QStringLiteral("Next");
const QString kBack = QStringLiteral("Back");
const QString kDisconnect = QStringLiteral("Disconnect");
// Shown when Apply's store fails with a database error that has no message of its own.
const QString kNotStored = QStringLiteral("The tenant could not be stored in the database");
// Dashes do not count toward a phone number's length, so no rule bounds what
// the box shows: at the screen's smallest it shows the most digits most
// locations take, written in groups, whole.
const QString kWidestUsualPhone = QStringLiteral("8888-8888-8888-8888");
// The location Apply stored: the list shows it selected again once reloaded.
QString g_applied;
} // namespace

frmTenantList::frmTenantList(QWidget *parent)
    : app::Screen(app::ScreenId::TenantList, parent), tmrDelay2(new QTimer(this)), ui(new Ui::frmTenantList)
{
    ui->setupUi(this);
    ui::pressButtonsOnEnter(this);
    tmrDelay2->setObjectName(QStringLiteral("tmrDelay2"));
    // The time the controller has to hang up before tmrDelay2_Timer closes the port.
    tmrDelay2->setInterval(kDisconnectMilliseconds);
    connect(tmrDelay2, &QTimer::timeout, this, &frmTenantList::tmrDelay2_Timer);

    // The list's columns are lined up with blanks.
    ui->lstTenantList->setFont(ui::equalAdvanceFont(ui->lstTenantList->font()));
    // Lines the column labels up over the list's blank-padded columns, so it runs after the font
    // change.
    alignHeadings();

    ui::bindFieldRule(ui->txtName, nameRule());
    ui::bindFieldRule(ui->txtUnitNumber, unitRule());
    ui::bindFieldRule(ui->txtAccessCode, accessCodeRule());
    // Names and phone numbers may have the room a wider window gives.
    ui->txtName->setMinimumWidth(ui::widthForRule(ui->txtName, nameRule()));
    // The phone box is sized to show either the widest usual number or the no-phone text.
    ui->txtPhoneNumber->setMinimumWidth(ui::widthShowing(ui->txtPhoneNumber, {kWidestUsualPhone, kNoPhone}));
    ui::fitWidthToRule(ui->txtUnitNumber, unitRule());
    ui::fitWidthToRule(ui->txtAccessCode, accessCodeRule());
    // The phone rules read the ID box when they run, so they judge against the location shown at
    // that moment.
    QLineEdit *id = ui->txtID;
    // Each phone rule is bound to the same box, in the order phoneRules returns them.
    for (ui::FieldRule &rule : phoneRules([id] { return id->text(); }))
        ui::bindFieldRule(ui->txtPhoneNumber, std::move(rule));

    // A row change and a click on an item both reach the click handler, so clicking the row that
    // is already current still reloads its tenant.
    connect(ui->lstTenantList, &QListWidget::currentRowChanged, this, &frmTenantList::lstTenantList_Click);
    connect(ui->lstTenantList, &QListWidget::itemClicked, this, &frmTenantList::lstTenantList_Click);
    connect(ui->cmdAddTenant, &QPushButton::clicked, this, &frmTenantList::cmdAddTenant_Click);
    connect(ui->cmdApply, &QPushButton::clicked, this, &frmTenantList::cmdApply_Click);
    connect(ui->cmdClear, &QPushButton::clicked, this, &frmTenantList::cmdClear_Click);
    connect(ui->cmdConnect, &QPushButton::clicked, this, &frmTenantList::cmdConnect_Click);
    connect(ui->cmdBack, &QPushButton::clicked, this, &frmTenantList::cmdBack_Click);
    connect(ui->cmdExit, &QPushButton::clicked, this, &frmTenantList::cmdExit_Click);
    connect(ui->cmdSettings, &QPushButton::clicked, this, &frmTenantList::cmdSettings_Click);
    connect(ui->cmdSpecialCodes, &QPushButton::clicked, this, &frmTenantList::cmdSpecialCodes_Click);
    connect(ui->mnuFileOpen, &QAction::triggered, this, &frmTenantList::mnuFileOpen_Click);
    connect(ui->mnuFileSave, &QAction::triggered, this, &frmTenantList::mnuFileSave_Click);
    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &frmTenantList::mnuFileSaveAs_Click);
    connect(ui->mnuFilePrint, &QAction::triggered, this, &frmTenantList::mnuFilePrint_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmTenantList::mnuFileExit_Click);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmTenantList::mnuHelpAbout_Click);
    connect(ui->mnuHelpHelp, &QAction::triggered, this, &frmTenantList::mnuHelpHelp_Click);
}

// The generated form is held by a raw pointer and deleted here.
frmTenantList::~frmTenantList() { delete ui; }

void frmTenantList::alignHeadings()
{
    alignTenantHeadings(ui->lstTenantList, ui->layoutHeadings,
                        {ui->lblID, ui->lblName, ui->lblUnitNumber, ui->lblAccessCode, ui->lblPhoneNumber});
}

TenantFields frmTenantList::boxes() const
{
    return {ui->txtID->text(), ui->txtName->text(), ui->txtUnitNumber->text(), ui->txtPhoneNumber->text(),
            ui->txtAccessCode->text()};
}

void frmTenantList::showBoxes(const TenantFields &f)
{
    ui->txtID->setText(f.id);
    ui->txtName->setText(f.name);
    ui->txtUnitNumber->setText(f.unit);
    ui->txtPhoneNumber->setText(f.phone);
    ui->txtAccessCode->setText(f.code);
}

// Box::Name, and any value not listed, gives the name box.
QLineEdit *frmTenantList::box(Box which) const
{
    switch (which) {
    case Box::Unit:
        return ui->txtUnitNumber;
    case Box::Phone:
        return ui->txtPhoneNumber;
    case Box::Code:
        return ui->txtAccessCode;
    case Box::Name:
        break;
    }
    return ui->txtName;
}

// While the line is up, Connect reads Next and Back reads Disconnect, and the connected label
// shows.
void frmTenantList::showConnectionCaptions(bool connected)
{
    ui->cmdConnect->setText(connected ? kNext : kConnect);
    ui->cmdBack->setText(connected ? kDisconnect : kBack);
    ui->lblConnected->setVisible(connected);
}

void frmTenantList::load()
{
    app::SessionState &s = app::session();
    ui->lblLocationInfo->setText(s.BuildingName);
    s.CurrentScreen = kScreenName;
    // A reload ends any Add in progress.
    blnNew = false;
    showConnectionCaptions(comm::frmConnect::lineUp());
    bool reselected = false;
    try {
        s.openBuildingData(s.BuildingName);
        db::Recordset &rows = *s.ActiveRecordset;
        QStringList lines;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            lines << TenantListLine(readTenantRow(rows));
        {
            // Blocked so that clearing and refilling the list does not fire currentRowChanged and
            // run the click handler against a half-built list.
            const QSignalBlocker quiet(ui->lstTenantList);
            ui->lstTenantList->clear();
            ui->lstTenantList->addItems(lines);
        }
        // Clamped: an odd table longer than the counter is still full, never negative.
        s.RecordCount = qint16(std::min<qsizetype>(lines.size(), std::numeric_limits<qint16>::max()));
        rows.moveFirst();
        // With no rows, the boxes show empty fields.
        m_current = rows.eof() ? TenantFields{} : readTenantRow(rows);
        // Runs with the record set on its first row. If it finds the applied location, it moves
        // the record set and m_current there.
        reselected = selectApplied(lines);
    } catch (const db::DbError &) {
        // The return skips the box and button updates and leaves the end of the program to
        // criticalThenEnd.
        ui::criticalThenEnd(ui::kNoDatabase);
        return;
    }
    // A reselected tenant is shown through selectionOf, as a click would show it. Otherwise the
    // first row's fields are shown as read.
    showBoxes(reselected ? selectionOf(m_current).boxes : m_current);
    // While the unit box holds the hint unit, Add, Apply and Connect stay disabled.
    const bool started = !isHintUnit(ui->txtUnitNumber->text());
    ui->cmdAddTenant->setEnabled(started);
    ui->cmdApply->setEnabled(started);
    ui->cmdConnect->setEnabled(started);
}

bool frmTenantList::selectApplied(const QStringList &lines)
{
    // The location is taken and cleared at once, so it is reselected on the next load only.
    const QString applied = std::exchange(g_applied, QString()).trimmed();
    if (applied.isEmpty())
        return false;
    for (int i = 0; i < lines.size(); ++i) {
        // Lines are compared by trimmed location, so padding in a list line does not matter.
        if (locationOfLine(lines[i]).trimmed() != applied)
            continue;
        db::Recordset &rows = *app::session().ActiveRecordset;
        // A matching line whose location has no row ends the search with nothing selected.
        if (!moveToLocation(rows, applied))
            return false;
        m_current = readTenantRow(rows);
        {
            const QSignalBlocker quiet(ui->lstTenantList);
            // Blocked so that selecting the row does not rerun the click handler. load shows the
            // boxes itself.
            ui->lstTenantList->setCurrentRow(i);
        }
        app::session().TenantIndex = qint16(i);
        // Said once the list is up, so the person sees whose code it is.
        if (const std::optional<QString> warning = sharedCodeWarning(lines, i))
            QTimer::singleShot(0, this, [text = *warning] { ui::notice(text); });
        return true;
    }
    return false;
}

void frmTenantList::lstTenantList_Click()
{
    app::SessionState &s = app::session();
    const QListWidgetItem *selected = ui->lstTenantList->currentItem();
    // Nothing happens when no line is selected or no record set is open.
    if (!selected || !s.ActiveRecordset)
        return;
    try {
        if (!moveToLocation(*s.ActiveRecordset, locationOfLine(selected->text())))
            return; // the line's location has no row: nothing to show
        m_current = readTenantRow(*s.ActiveRecordset);
    } catch (const db::DbError &) {
        // A failed read keeps the boxes and m_current as they were.
        return;
    }
    s.TenantIndex = qint16(ui->lstTenantList->currentRow());
    const Selection selection = selectionOf(m_current);
    showBoxes(selection.boxes);
    // selectionOf decides whether the name box takes the focus.
    if (selection.focusName)
        ui->txtName->setFocus();
}

void frmTenantList::cmdAddTenant_Click()
{
    // The new location is derived from the stored count. A refusal is shown, and the boxes are
    // left untouched.
    const NewLocation location = newLocation(app::session().RecordCount);
    if (location.refusal) {
        ui::notice(*location.refusal);
        return;
    }
    showBoxes({location.id, {}, {}, {}, {}});
    // Tells storeTenant on Apply to add a row rather than edit m_current. Add stays disabled until
    // a reload enables it again.
    blnNew = true;
    ui->txtName->setFocus();
    ui->cmdAddTenant->setEnabled(false);
}

void frmTenantList::cmdClear_Click()
{
    // The ID box is not cleared, so the shown location stays.
    ui->txtName->clear();
    ui->txtUnitNumber->clear();
    ui->txtPhoneNumber->clear();
    ui->txtAccessCode->clear();
    ui->txtName->setFocus();
    ui->cmdApply->setEnabled(true);
}

void frmTenantList::cmdApply_Click()
{
    app::SessionState &s = app::session();
    // checkApply may put yes/no questions to the user. It also returns the boxes as it corrected
    // them, judged against the unit m_current had.
    const ApplyCheck check = checkApply(
        boxes(), [](const QString &question) { return ui::askYesNo(question, ui::kProgramTitle); },
        m_current.unit);
    // The corrected boxes are shown even when Apply is refused.
    showBoxes(check.boxes);
    if (check.refusal) {
        ui::notice(check.refusal->message);
        box(check.refusal->focus)->setFocus();
        return;
    }
    try {
        // The building data is opened again just before the store, rather than the set the list
        // was read from being used.
        s.openBuildingData(s.BuildingName);
        const StoreResult stored = storeTenant(*s.ActiveRecordset, check.boxes, blnNew, s.RecordCount, m_current);
        switch (stored.outcome) {
        case StoreOutcome::Added:
            // The count follows the added row, so the next Add derives its location from the new
            // total.
            s.RecordCount = qint16(s.RecordCount + 1);
            ui->txtID->setText(stored.id);
            blnNew = false;
            break;
        case StoreOutcome::Edited:
            break;
        case StoreOutcome::Missing:
            ui::notice(QStringLiteral("Location %1 is no longer in the tenant list").arg(stored.id));
            break;
        case StoreOutcome::Taken:
            ui::notice(QStringLiteral("Location %1 is already in the tenant list").arg(stored.id));
            break;
        }
        // Only an added or edited tenant becomes the location selected after the reload. Missing
        // and Taken leave nothing to select.
        if (stored.outcome == StoreOutcome::Added || stored.outcome == StoreOutcome::Edited)
            g_applied = ui->txtID->text();
    } catch (const db::RowChanged &) {
        ui::notice(QStringLiteral("This tenant was changed by another user. The list has been reloaded."));
    } catch (const db::ReadOnly &) {
        ui::notice(db::kReadOnlyText);
    } catch (const db::DbError &) {
        // The reload shows what the table holds; a table that is gone ends the program there.
        ui::notice(kNotStored);
    }
    // Every path reaches the reload, including the error paths, so the list and boxes then show
    // what the table holds.
    app::screens().reload(app::ScreenId::TenantList);
}

void frmTenantList::showConnected() { showConnectionCaptions(comm::frmConnect::lineUp()); }

void frmTenantList::closeRequested()
{
    // With a session up, closing the window ends the controller session and the program, as Exit
    // does.
    if (app::session().Connected)
        cmdExit_Click();
    else
        app::Screen::closeRequested();
}

void frmTenantList::cmdConnect_Click()
{
    app::SessionState &s = app::session();
    if (!comm::frmConnect::lineUp()) {
        // Set as the current screen before the connect screen is shown.
        s.CurrentScreen = kScreenName;
        app::screens().show(app::ScreenId::Connect);
        return;
    }
    if (app::screens().show(app::ScreenId::TransmitTenants))
        app::screens().unload(app::ScreenId::TenantList);
}

void frmTenantList::cmdBack_Click()
{
    app::SessionState &s = app::session();
    if (!comm::frmConnect::lineUp()) {
        if (s.Connected) { // the port closed under a failure: nothing is left to hang up
            s.Connected = false;
            comm::frmConnect::closeConnection();
        }
        if (app::screens().show(app::ScreenId::BldgSelect))
            app::screens().unload(app::ScreenId::TenantList);
        return;
    }
    // Disconnect: the screen stays, and the port is closed once the controller has hung up.
    s.Connected = false;
    showConnectionCaptions(false);
    // The timer starts before the end-of-session message is sent. The port closes when the timer
    // fires, whether or not that send got through.
    tmrDelay2->start();
    endControllerSession();
}

void frmTenantList::tmrDelay2_Timer()
{
    // Stopped first, so the timer fires once per disconnect.
    tmrDelay2->stop();
    comm::frmConnect::closeConnection();
}

void frmTenantList::endControllerSession()
{
    try {
        comm::frmConnect::sendEndOfSession();
    } catch (const comm::LinkError &) {
        // The line is gone already: there is nobody left to hang up.
    }
}

void frmTenantList::cmdExit_Click()
{
    // End of session is sent only over a live line, and endControllerSession swallows a LinkError,
    // so the program still ends.
    if (comm::frmConnect::lineUp())
        endControllerSession();
    ui::seam().endProgram();
}

void frmTenantList::cmdSettings_Click()
{
    if (app::screens().show(app::ScreenId::Settings))
        app::screens().unload(app::ScreenId::TenantList);
}

void frmTenantList::cmdSpecialCodes_Click()
{
    if (app::screens().show(app::ScreenId::SpecialCodes))
        app::screens().unload(app::ScreenId::TenantList);
}

namespace {
// The editing screen always shows the database.
reports::Report reportOf(const QListWidget *list)
{
    QStringList lines;
    // The report takes the list's lines as shown, blank-aligned columns included.
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return tenantReport(app::session().BuildingName, QStringLiteral("Tenant List: Database"),
                        QStringLiteral("Database"), lines, QDate::currentDate());
}
} // namespace

void frmTenantList::mnuFileOpen_Click() { reports::open(); }

void frmTenantList::mnuFileSave_Click() { reports::save(reportOf(ui->lstTenantList)); }

void frmTenantList::mnuFileSaveAs_Click() { reports::saveAs(reportOf(ui->lstTenantList)); }

void frmTenantList::mnuFilePrint_Click() { reports::print(reportOf(ui->lstTenantList)); }

void frmTenantList::mnuFileExit_Click() { ui::seam().endProgram(); }

void frmTenantList::mnuHelpAbout_Click() { app::screens().show(app::ScreenId::About); }

void frmTenantList::mnuHelpHelp_Click()
{
    // Set as the current screen before the help screen is shown, as Connect does.
    app::session().CurrentScreen = kScreenName;
    app::screens().show(app::ScreenId::HelpFile);
}

} // namespace tenants
