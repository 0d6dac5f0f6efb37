/*
 * Runs the building screen over the session's Main record set. load reads every Main row, lists
 * the names that listMain picks, shows one row in six read-only boxes, sets which buttons work,
 * then starts Timer1, which reselects the building held in LastBuildingName. Add, Modify, Clear
 * and Apply open the boxes for editing and hand the typed fields to the buildingstore functions.
 * Whatever the outcome, they reload the whole screen through app::screens(), so every write ends
 * in a fresh load. The session's CurrentId, BuildingName, LastBuildingName, RecordCount and
 * ActiveRecordset carry the shown building across reloads and on to the tenant list.
 */
#include "buildings/frmbldgselect.h"
#include "fleet/frmcheckcontrollers.h"
#include "fleet/frmwritecontrollers.h"
#include "app/appfolder.h"
#include "app/databasechoice.h"
#include "app/frmsignon.h"
#include "app/sessionstate.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "import/accessheader.h"
#include "import/importflow.h"
#include "app/numericreading.h"
#include "ui/fieldrulebinder.h"
#include "ui/dialogkeys.h"
#include "ui/messages.h"
#include "ui/seam.h"
#include "ui/boxwidth.h"
#include "ui_frmBldgSelect.h"

#include <QStatusBar>

namespace buildings {

namespace {
// load puts this caption back on every reload, and Add or Modify turns it into kCancel;
// cmdAddLocation_Click reads the caption to tell a first press from a cancel.
const QString kAddLocation = QStringLiteral("Add Location");
const QString kCancel = QStringLiteral("Cancel");
const QString kDeleteQuestion = QStringLiteral("Do you want to delete this building?");
const QString kClearTitle = QStringLiteral("Clear Record");
const QString kIncorrectData = QStringLiteral("Incorrect data");

// A disk that is full or may only be read is no fault of the data: say so.
QString incorrectData(const db::DbError &error)
{
    const QString cause = db::causeBeneath(error);
    // An empty cause falls back to the general kIncorrectData text.
    return cause.isEmpty() ? kIncorrectData : cause;
}
const QString kChangedElsewhere = QStringLiteral("This building was changed by another user. The list has been reloaded.");
} // namespace

// Timer1 is made here but started only at the end of a load that read Main, so a screen whose
// database failed never reselects.
frmBldgSelect::frmBldgSelect(QWidget *parent)
    : app::Screen(app::ScreenId::BldgSelect, parent), Timer1(new QTimer(this)), ui(new Ui::frmBldgSelect)
{
    ui->setupUi(this);
    ui::pressButtonsOnEnter(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer fires kReselectMilliseconds (500 ms) after load. Timer1_Timer stops it on its
    // first tick, so it acts once per load.
    Timer1->setInterval(kReselectMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &frmBldgSelect::Timer1_Timer);

    ui::bindFieldRule(ui->txtUnits, unitsRule());
    // A maximised screen gives its height to the list and the boxes, not to
    // the row of buttons.
    ui->fraAction->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ui->layoutMain->setRowStretch(0, 1);
    ui::bindFieldRule(ui->txtPhone, phoneRule());

    // Both currentRowChanged and itemClicked lead here: the first covers keyboard moves, the
    // second a click on the row that is already current, which changes no row.
    connect(ui->lstLocation, &QListWidget::currentRowChanged, this, &frmBldgSelect::lstLocation_Click);
    connect(ui->lstLocation, &QListWidget::itemClicked, this, &frmBldgSelect::lstLocation_Click);
    connect(ui->lstLocation, &QListWidget::itemDoubleClicked, this, &frmBldgSelect::lstLocation_DblClick);
    connect(ui->cmdAddLocation, &QPushButton::clicked, this, &frmBldgSelect::cmdAddLocation_Click);
    connect(ui->cmdModify, &QPushButton::clicked, this, &frmBldgSelect::cmdModify_Click);
    connect(ui->cmdClear, &QPushButton::clicked, this, &frmBldgSelect::cmdClear_Click);
    connect(ui->cmdApply, &QPushButton::clicked, this, &frmBldgSelect::cmdApply_Click);
    connect(ui->cmdNext, &QPushButton::clicked, this, &frmBldgSelect::cmdNext_Click);
    connect(ui->cmdExit, &QPushButton::clicked, this, &frmBldgSelect::cmdExit_Click);
    connect(ui->mnuFileOpen, &QAction::triggered, this, &frmBldgSelect::mnuFileOpen_Click);
    connect(ui->mnuFileOpenServer, &QAction::triggered, this, &frmBldgSelect::mnuFileOpenServer_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmBldgSelect::mnuFileExit_Click);
    connect(ui->mnuToolsCommport, &QAction::triggered, this, &frmBldgSelect::mnuToolsCommport_Click);
    connect(ui->mnuToolsHistory, &QAction::triggered, this, &frmBldgSelect::mnuToolsHistory_Click);
    connect(ui->mnuToolsCheckControllers, &QAction::triggered, this, [] { fleet::frmCheckControllers::open(); });
    connect(ui->mnuToolsWriteControllers, &QAction::triggered, this, [] { fleet::frmWriteControllers::open(); });
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmBldgSelect::mnuHelpAbout_Click);
    connect(ui->mnuHelpHelp, &QAction::triggered, this, &frmBldgSelect::mnuHelpHelp_Click);
}

// Timer1 is a child of this screen, so Qt deletes it with the screen; only ui is deleted by hand.
frmBldgSelect::~frmBldgSelect() { delete ui; }

QList<QLineEdit *> frmBldgSelect::boxes() const
{
    // The order follows Main's columns from MainName to MainMgrPhone: showCurrentRow indexes this
    // list by column minus MainName, and box() indexes it by Field, so the order must stay in step
    // with both.
    return {ui->txtName, ui->txtAddress, ui->txtPhone, ui->txtUnits, ui->txtManager, ui->txtMgrPhone};
}

QLineEdit *frmBldgSelect::box(Field field) const { return boxes()[int(field)]; }

BuildingFields frmBldgSelect::fields() const
{
    // The braces fill BuildingFields in its member order: name, address, phone, units, manager,
    // manager phone.
    return {ui->txtName->text(),  ui->txtAddress->text(), ui->txtPhone->text(),
            ui->txtUnits->text(), ui->txtManager->text(), ui->txtMgrPhone->text()};
}

// Fills the six boxes, CurrentId and BuildingName from the record set's current row.
void frmBldgSelect::showCurrentRow()
{
    app::SessionState &s = app::session();
    db::Recordset &rows = *s.ActiveRecordset;
    // When the name searched for in lstLocation_Click has no row, that method catches the
    // db::DbError these reads raise.
    s.CurrentId = rows.text(db::MainId);
    s.BuildingName = rows.text(db::MainName);
    const QList<QLineEdit *> all = boxes();
    for (int column = db::MainName; column <= db::MainMgrPhone; ++column) {
        // For example, column MainName lands in boxes()[0], txtName, and each later column lands
        // in the next box.
        QLineEdit *box = all[column - db::MainName];
        box->setText(rows.text(column));
        box->setCursorPosition(0); // a value wider than its box shows its start
    }
}

void frmBldgSelect::load()
{
    app::SessionState &s = app::session();
    s.CurrentScreen = QStringLiteral("BldgSelect");
    // Every reload runs load, so a reload is how add or modify mode ends.
    AddMode = false;
    if (!s.StartWarning.isEmpty()) {
        statusBar()->showMessage(s.StartWarning);
        // Cleared once shown, so a later reload does not repeat the warning.
        s.StartWarning.clear();
    }
    setWindowTitle(buildingScreenTitle(s.DatabasePath));
    try {
        s.openBuildingData(db::kMainTable);
        db::Recordset &rows = *s.ActiveRecordset;
        QList<MainRowSummary> summaries;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            summaries << MainRowSummary{rows.text(db::MainName), rows.text(db::MainAddress)};
        // An empty Main is handled like any read failure: the catch below ends the program with
        // the no-database message.
        if (summaries.isEmpty())
            throw db::DbError("Main is empty");
        // The first row is the hint row: its address, an instruction, reads whole.
        ui->txtAddress->setMinimumWidth(ui::widthShowing(ui->txtAddress, {summaries.first().address}));

        // listedRows are indexes into summaries, in list order; shownRow is the index of the row
        // whose building fills the boxes.
        const Listing listing = listMain(summaries);
        QStringList names;
        for (int row : listing.listedRows)
            names << summaries[row].name;
        {
            const QSignalBlocker quiet(ui->lstLocation);
            ui->lstLocation->clear();
            ui->lstLocation->addItems(names);
            // No row current, set as the view's own choice: otherwise the focus
            // the shown screen gives the list makes its first row current, and
            // that would pass for a click before Timer1 reselects the building.
            ui->lstLocation->setCurrentIndex(QModelIndex());
        }
        // RecordCount counts the listed names, not all the rows of Main.
        s.RecordCount = qint16(names.size());

        rows.moveFirst();
        // The record set moves only step by step, so it is walked to shownRow. For example,
        // shownRow 2 means moveFirst and then two moveNext calls, which leaves the third row
        // current.
        for (int row = 0; row < listing.shownRow; ++row)
            rows.moveNext();
        const std::optional<double> id = app::asNumber(rows.text(db::MainId));
        // An ID that does not read as a number ends the program like any other database error.
        if (!id)
            throw db::DbError("an ID that is not a number");
        showCurrentRow();

        for (QLineEdit *b : boxes())
            b->setEnabled(false);
        ui->cmdAddLocation->setText(kAddLocation);
        ui->cmdApply->setEnabled(false);
        ui->cmdClear->setEnabled(false);
        // ID 1 is the hint row that createMainTable lays down, so Modify and Next stay off while
        // it is shown.
        ui->cmdModify->setEnabled(*id != 1);
        ui->cmdNext->setEnabled(*id != 1);
    } catch (const db::FileDamaged &damaged) {
        ui::criticalThenEnd(ui::withCause(ui::kNoDatabase, damaged.message()));
        return;
    } catch (const db::FileRefused &refused) {
        // A file kept from this program (a newer layout, an upgrade that failed): say why first.
        ui::notice(refused.message());
        ui::criticalThenEnd(ui::kNoDatabase);
        return;
    } catch (const db::DbError &error) {
        ui::criticalThenEnd(ui::withCause(ui::kNoDatabase, error.cause()));
        return;
    }
    // Reached only after Main was read: the sign-on screen goes and the delayed reselection
    // begins.
    app::screens().unload(app::ScreenId::SignOn);
    Timer1->start();
}

void frmBldgSelect::Timer1_Timer()
{
    // Stopped first so the reselection runs once.
    Timer1->stop();
    const QString wanted = app::session().LastBuildingName;
    // With no remembered name, the list keeps no current row and the boxes keep the shownRow
    // building.
    if (wanted.isEmpty())
        return;
    // Exact and case-sensitive, so "Oak" never selects "oak".
    const QList<QListWidgetItem *> found = ui->lstLocation->findItems(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return;
    {
        // The focus may already have made another row current: this one is shown whatever was.
        const QSignalBlocker quiet(ui->lstLocation);
        ui->lstLocation->setCurrentItem(found.first());
    }
    // Signals were blocked while the row changed, so lstLocation_Click runs here exactly once.
    lstLocation_Click();
}

void frmBldgSelect::lstLocation_Click()
{
    const QListWidgetItem *selected = ui->lstLocation->currentItem();
    app::SessionState &s = app::session();
    // A reload that failed may leave no record set to read.
    if (!selected || !s.ActiveRecordset)
        return;
    db::Recordset &rows = *s.ActiveRecordset;
    try {
        rows.moveFirst();
        // A linear search by name: the first row with that name wins, and addBuilding refuses a
        // second live building with the same name.
        while (!rows.eof() && rows.text(db::MainName) != selected->text())
            rows.moveNext();
        showCurrentRow();
    } catch (const db::DbError &) {
        return; // the entry no longer has a row: nothing to show
    }
    // Set only when a row was found and shown; this is the name Timer1 reselects after the next
    // reload.
    s.LastBuildingName = ui->txtName->text();
}

void frmBldgSelect::lstLocation_DblClick() { cmdNext_Click(); }

void frmBldgSelect::cmdAddLocation_Click()
{
    ui->txtName->setReadOnly(false);
    // A second press, after Add or Modify, drops the edits by reloading the screen.
    if (ui->cmdAddLocation->text() == kCancel) {
        app::screens().reload(app::ScreenId::BldgSelect);
        return;
    }
    for (QLineEdit *b : boxes()) {
        b->clear();
        b->setEnabled(true);
    }
    // AddMode sends the next Apply to addBuilding instead of modifyBuilding.
    AddMode = true;
    ui->cmdAddLocation->setText(kCancel);
    ui->cmdModify->setEnabled(false);
    ui->cmdClear->setEnabled(false);
    ui->cmdApply->setEnabled(true);
    ui->txtName->setFocus();
}

void frmBldgSelect::cmdModify_Click()
{
    ui->cmdClear->setEnabled(true);
    for (QLineEdit *b : boxes())
        b->setEnabled(b != ui->txtName);
    ui->cmdApply->setEnabled(true);
    ui->cmdAddLocation->setText(kCancel);
    ui->cmdModify->setEnabled(false);
    ui->txtAddress->setFocus();
}

void frmBldgSelect::cmdClear_Click()
{
    app::SessionState &s = app::session();
    // clearBuilding acts on the current row, which showCurrentRow left on the shown building.
    if (ui::askYesNo(kDeleteQuestion, kClearTitle)) {
        try {
            clearBuilding(*s.ActiveRecordset);
            s.ActiveRecordset->moveFirst();
            // Cleared so that the next reload reselects nothing; the cleared building is gone from
            // the list.
            s.LastBuildingName.clear();
        } catch (const db::RowChanged &) {
            ui::notice(kChangedElsewhere);
        } catch (const db::ReadOnly &) {
            ui::notice(db::kReadOnlyText);
        } catch (const db::DbError &error) {
            ui::notice(incorrectData(error));
        }
    }
    // Reloads whether or not the person agreed, which also ends Modify mode.
    app::screens().reload(app::ScreenId::BldgSelect);
}

void frmBldgSelect::cmdApply_Click()
{
    app::SessionState &s = app::session();
    // The trimmed name goes back into the box so it shows what gets saved.
    ui->txtName->setText(trimBlanks(ui->txtName->text()));
    const BuildingFields f = fields();

    // An empty name deletes the building shown before; never the hint row,
    // which would leave nothing to show. Then the empty name is just a missing field.
    if (f.name.isEmpty() && s.ActiveRecordset && mayDeleteBuilding(*s.ActiveRecordset, s.CurrentId)) {
        if (!ui::askYesNo(kDeleteQuestion, kClearTitle)) {
            // Answering No keeps the edit open, with no reload.
            ui->txtName->setFocus();
            return;
        }
        try {
            deleteBuilding(*s.ActiveRecordset, s.CurrentId);
            s.BuildingName.clear();
        } catch (const db::RowChanged &) {
            ui::notice(kChangedElsewhere);
        } catch (const db::ReadOnly &) {
            ui::notice(db::kReadOnlyText);
        } catch (const db::DbError &error) {
            ui::notice(incorrectData(error));
        }
        app::screens().reload(app::ScreenId::BldgSelect);
        return;
    }

    // A refusal names the box to focus on and says whether to clear it first.
    if (const std::optional<Refusal> refusal = checkBeforeWrite(f)) {
        ui::notice(refusal->message);
        if (refusal->emptyBox)
            box(refusal->focus)->clear();
        box(refusal->focus)->setFocus();
        return;
    }

    try {
        if (AddMode) {
            s.openBuildingData(db::kMainTable);
            const AddResult added = addBuilding(*s.ActiveDatabase, *s.ActiveRecordset, f);
            // A duplicate skips the reload: the screen stays in add mode with only the name
            // cleared, so the other boxes keep their text.
            if (added.outcome == AddOutcome::Duplicate) {
                ui::notice(QStringLiteral("Duplicated Name"));
                ui->txtName->clear();
                ui->txtName->setFocus();
                ui->txtName->setReadOnly(false);
                return;
            }
            if (added.outcome == AddOutcome::Added) {
                // rowCount counted every row of Main because none had this name, so for example 3
                // rows before the add gives a RecordCount of 4. A reused building leaves CurrentId
                // and BuildingName as they were.
                s.RecordCount = qint16(added.rowCount + 1);
                s.CurrentId = added.id;
                s.BuildingName = f.name;
            }
        } else {
            // On the rows the screen loaded: a row changed since is not overwritten.
            if (!s.ActiveRecordset)
                s.openBuildingData(db::kMainTable);
            // modifyBuilding finds the row by CurrentId, the building shown when Modify was
            // pressed.
            modifyBuilding(*s.ActiveRecordset, s.CurrentId, f);
            s.BuildingName = f.name;
        }
        // Set so that Timer1 selects the building just written once the reload below has run.
        s.LastBuildingName = f.name;
    } catch (const db::RowChanged &) {
        ui::notice(kChangedElsewhere);
    } catch (const db::ReadOnly &) {
        ui::notice(db::kReadOnlyText);
    } catch (const db::DbError &error) {
        ui::notice(incorrectData(error));
    }
    app::screens().reload(app::ScreenId::BldgSelect);
}

void frmBldgSelect::cmdNext_Click()
{
    app::SessionState &s = app::session();
    // With nothing picked yet, the first listed building is selected and shown, so the tenant list
    // has a building to open.
    if (s.LastBuildingName.isEmpty() && ui->lstLocation->count() > 0) {
        ui->lstLocation->setCurrentRow(0);
        lstLocation_Click();
    }
    s.BuildingPhone = ui->txtPhone->text();
    s.UnitCount = unitCountOf(ui->txtUnits->text());
    // This screen is unloaded only if the tenant list actually opened.
    if (app::screens().show(app::ScreenId::TenantList))
        app::screens().unload(app::ScreenId::BldgSelect);
}

void frmBldgSelect::cmdExit_Click() { ui::seam().endProgram(); }

void frmBldgSelect::mnuFileExit_Click() { ui::seam().endProgram(); }

void frmBldgSelect::mnuFileOpen_Click()
{
    app::SessionState &s = app::session();
    const ui::FileChoice choice =
        ui::seam().openFile({QStringLiteral("Open"), app::frmSignOn::kDatabaseFilter, QString(), QString()});
    // Ends the program when the chooser failed, or when it was cancelled and no database is in
    // use.
    if (choice.failed || (choice.path.isEmpty() && s.DatabasePath.isEmpty())) {
        ui::criticalThenEnd(QStringLiteral("You Must Select A DataBase!"));
        return;
    }
    // Cancelled with a database in use: nothing changes.
    if (choice.path.isEmpty())
        return;
    if (accessimport::isAccessFile(choice.path)) {
        // Declined or failed: the database in use stays.
        const std::optional<QString> imported = accessimport::offerImport(choice.path, this);
        if (!imported)
            return;
        s.DatabasePath = *imported;
    } else {
        // An earlier-layout file is upgraded in its window; cancelled, the database in use stays.
        if (const QString cancelled = app::frmSignOn::upgradeInItsWindow(choice.path, this); !cancelled.isEmpty()) {
            ui::notice(cancelled);
            return;
        }
        s.DatabasePath = choice.path;
    }
    // A file chosen here is for this run, as before; the next start no longer
    // goes to the server chosen earlier.
    app::rememberDatabase(app::appFolder(), QString());
    // The reload opens the new DatabasePath through load.
    app::screens().reload(app::ScreenId::BldgSelect);
}

void frmBldgSelect::mnuFileOpenServer_Click() { app::screens().show(app::ScreenId::ServerDatabase); }

void frmBldgSelect::mnuToolsCommport_Click() { app::screens().show(app::ScreenId::CommPort); }

// The history of the building selected in the list.
void frmBldgSelect::mnuToolsHistory_Click()
{
    // An open History screen is reloaded so that it follows the building now selected.
    if (app::screens().find(app::ScreenId::History))
        app::screens().reload(app::ScreenId::History);
    else
        app::screens().show(app::ScreenId::History);
}

void frmBldgSelect::mnuHelpAbout_Click() { app::screens().show(app::ScreenId::About); }

void frmBldgSelect::mnuHelpHelp_Click()
{
    // CurrentScreen is set before help is shown, as load does.
    app::session().CurrentScreen = QStringLiteral("BldgSelect");
    app::screens().show(app::ScreenId::HelpFile);
}

} // namespace buildings
