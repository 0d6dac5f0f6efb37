/*
 * Writes one data set, or one chosen value, to many controllers at once and shows each building's
 * result as it arrives. loadBuildings fills a tickable table from liveBuildings, and choiceChanged
 * and fieldChanged keep the data set, changes-only and set-one controls consistent with each
 * other. cmdWrite_Click plans each ticked building, refuses the whole write if any plan is
 * refused, and asks for confirmation before run hands the jobs to a Runner. The Runner's finished,
 * skipped and allFinished signals drive arrived, showRow and showProgress, which record history,
 * store verified writes and fill the results table. m_failed collects every building that did not
 * take its write, so Retry can send to those buildings again.
 */
#include "fleet/frmwritecontrollers.h"

#include "app/appfolder.h"
#include "app/sessionstate.h"
#include "db/buildingtables.h"
#include "fleet/fleetrunner.h"
#include "fleet/frmwriteconfirm.h"
#include "history/historystore.h"
#include "ui/fieldrulebinder.h"
#include "ui/seam.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fleet {

namespace {
// Holds the single window. The QPointer becomes null once the window deletes itself on close, so
// the next open() makes a new one.
QPointer<frmWriteControllers> g_window;
// Column indexes of the results table; ColumnCount comes last, so it equals the number of columns
// (4).
enum Column { Building, Result, Time, Detail, ColumnCount };

const QString kChangesRule =
    QStringLiteral("Changes only is for the tenant list: the tenants changed since the controller's last verified "
                   "write or full read, as its history knows them. Settings and special codes go whole.");

// Scans the results table for the row whose Building cell matches, returning -1 if none does. A
// building keeps its row across retries this way. Every row has a Building item, because showRow
// fills all columns when it inserts a row.
int rowOf(QTableWidget *table, const QString &building)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, Building)->text() == building)
            return row;
    return -1;
}
} // namespace

frmWriteControllers::frmWriteControllers(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmWriteControllers"));
    setWindowTitle(QStringLiteral("Write to Many Controllers"));
    // Closing frees the window, which clears g_window.
    setAttribute(Qt::WA_DeleteOnClose);

    // Column 0 holds the building name, tickable when the building can be reached; column 1
    // describes the way it is reached.
    m_buildings = new QTableWidget(0, 2, this);
    m_buildings->setObjectName(QStringLiteral("lstBuildings"));
    m_buildings->setHorizontalHeaderLabels({"Building", "Reached through"});
    m_buildings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_buildings->setSelectionMode(QAbstractItemView::NoSelection);
    m_buildings->horizontalHeader()->setStretchLastSection(true);

    m_dataSet = new QComboBox(this);
    m_dataSet->setObjectName(QStringLiteral("cboDataSet"));
    m_dataSet->addItem(QStringLiteral("Settings"), history::kSettings);
    m_dataSet->addItem(QStringLiteral("Special Codes"), history::kCodes);
    m_dataSet->addItem(QStringLiteral("Tenants"), history::kTenants);
    m_whole = new QRadioButton(QStringLiteral("&Whole"), this);
    m_whole->setObjectName(QStringLiteral("optWhole"));
    m_whole->setChecked(true);
    m_changesOnly = new QRadioButton(QStringLiteral("C&hanges only"), this);
    m_changesOnly->setObjectName(QStringLiteral("optChangesOnly"));
    auto *rule = new QLabel(kChangesRule, this);
    rule->setObjectName(QStringLiteral("lblChangesRule"));
    rule->setWordWrap(true);
    m_setOne = new QCheckBox(QStringLiteral("Set this &one value in all of them"), this);
    m_setOne->setObjectName(QStringLiteral("chkSetOne"));
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cboField"));

    m_parallel = new QSpinBox(this);
    m_parallel->setObjectName(QStringLiteral("spnParallel"));
    // The number of buildings written at once is bounded by kMostParallel, and the start value is
    // the one last saved in the app folder.
    m_parallel->setRange(1, kMostParallel);
    m_parallel->setValue(savedParallel(app::appFolder()));

    m_results = new QTableWidget(0, ColumnCount, this);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_results->setHorizontalHeaderLabels({"Building", "Result", "Time", "Detail"});
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->horizontalHeader()->setStretchLastSection(true);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("lblProgress"));

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_all = button(QStringLiteral("cmdTickAll"), QStringLiteral("&Tick All"));
    m_write = button(QStringLiteral("cmdWrite"), QStringLiteral("W&rite..."));
    m_cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("C&ancel"));
    m_retry = button(QStringLiteral("cmdRetry"), QStringLiteral("Retry the &failed ones"));
    m_cancel->setEnabled(false);
    m_retry->setEnabled(false);

    m_value = new QLineEdit(this); // replaced by fieldChanged
    // m_form is kept so that fieldChanged can swap the value box in place in its row.
    auto *what = m_form = new QFormLayout;
    what->addRow(QStringLiteral("&Data set:"), m_dataSet);
    auto *how = new QHBoxLayout;
    how->addWidget(m_whole);
    how->addWidget(m_changesOnly);
    how->addStretch(1);
    what->addRow(how);
    what->addRow(rule);
    what->addRow(m_setOne);
    what->addRow(QStringLiteral("F&ield:"), m_field);
    what->addRow(QStringLiteral("&Value:"), m_value);
    what->addRow(QStringLiteral("At once:"), m_parallel);
    auto *chosen = new QVBoxLayout;
    chosen->addWidget(m_buildings, 1);
    chosen->addWidget(m_all, 0, Qt::AlignLeft);
    auto *top = new QHBoxLayout;
    top->addLayout(chosen, 1);
    top->addLayout(what, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    for (QPushButton *b : {m_write, m_cancel, m_retry})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_results, 1);
    layout->addLayout(buttons);

    // A change of data set, of the set-one tick or of changes only re-checks the whole choice; a
    // change of field only rebuilds the value box.
    connect(m_dataSet, &QComboBox::currentIndexChanged, this, &frmWriteControllers::choiceChanged);
    connect(m_setOne, &QCheckBox::toggled, this, &frmWriteControllers::choiceChanged);
    connect(m_changesOnly, &QRadioButton::toggled, this, &frmWriteControllers::choiceChanged);
    connect(m_field, &QComboBox::currentIndexChanged, this, &frmWriteControllers::fieldChanged);
    connect(m_all, &QPushButton::clicked, this, &frmWriteControllers::cmdTickAll_Click);
    connect(m_write, &QPushButton::clicked, this, &frmWriteControllers::cmdWrite_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmWriteControllers::cmdCancel_Click);
    connect(m_retry, &QPushButton::clicked, this, &frmWriteControllers::cmdRetry_Click);
    // Every change is saved at once, so the next window starts with the same count.
    connect(m_parallel, &QSpinBox::valueChanged, this, [](int n) { saveParallel(app::appFolder(), n); });
    // Runs before loading, so the field list and value box match the first data set from the
    // start.
    choiceChanged();
    loadBuildings();
    resize(820, 560);
}

frmWriteControllers::~frmWriteControllers() = default;

void frmWriteControllers::open()
{
    // An open window reloads its list only when no run is in progress; during a run the list stays
    // as it is.
    if (!g_window)
        g_window = new frmWriteControllers;
    else if (!g_window->m_runner || !g_window->m_runner->running())
        g_window->loadBuildings(); // buildings and ways may have changed since
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

// Every live building; those with no way to reach them are listed and cannot
// be ticked. The ticks of buildings still listed stay.
void frmWriteControllers::loadBuildings()
{
    // Ticks are remembered by building name, because the rows are rebuilt and a building may move.
    QSet<QString> ticked;
    for (int row = 0; row < m_buildings->rowCount(); ++row)
        if (m_buildings->item(row, 0)->checkState() == Qt::Checked)
            ticked << m_buildings->item(row, 0)->text();
    // The path is kept, so planning, history and stored values all go to the database this list
    // was read from.
    m_databasePath = app::session().DatabasePath;
    try {
        m_buildingList = liveBuildings(m_databasePath, app::session().CommPort);
    } catch (const db::DbError &) {
        m_buildingList.clear();
        m_progress->setText(QStringLiteral("The building database could not be read."));
    }
    m_buildings->setRowCount(0);
    // Rows follow m_buildingList in order, so table row N is m_buildingList[N]; cmdTickAll_Click
    // and cmdWrite_Click depend on this.
    for (const Reachable &b : m_buildingList) {
        const int row = m_buildings->rowCount();
        m_buildings->insertRow(row);
        auto *name = new QTableWidgetItem(b.building);
        auto *way = new QTableWidgetItem(b.hasWay ? b.way.description() : QStringLiteral("no way set: cannot be written"));
        if (b.hasWay) {
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            name->setCheckState(ticked.contains(b.building) ? Qt::Checked : Qt::Unchecked);
        } else {
            // With no flags the row can neither be ticked nor selected, so it never enters a
            // write.
            name->setFlags(Qt::NoItemFlags);
            way->setFlags(Qt::NoItemFlags);
        }
        m_buildings->setItem(row, 0, name);
        m_buildings->setItem(row, 1, way);
    }
}

// Changes only as the command line allows it: for the tenant list alone;
// one value only in the settings or the special codes.
void frmWriteControllers::choiceChanged()
{
    const QString set = m_dataSet->currentData().toString();
    const bool tenants = set == history::kTenants;
    m_changesOnly->setEnabled(tenants);
    // Switching to Settings or Special Codes while Changes only is chosen falls back to Whole.
    if (!tenants && m_changesOnly->isChecked())
        m_whole->setChecked(true);
    m_setOne->setEnabled(!tenants);
    // Tenants cannot take a single value, so the tick is cleared and disabled.
    if (tenants)
        m_setOne->setChecked(false);
    const QStringList names = fieldNames(set);
    // The list is rebuilt only when its count or first name differs, so a data set with the same
    // fields keeps the chosen field. Signals are blocked while it is refilled, and fieldChanged
    // then runs once for the new list.
    if (m_field->count() != names.size() || (m_field->count() && m_field->itemText(0) != names.first())) {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
        m_field->addItems(names);
        fieldChanged();
    }
    m_field->setEnabled(m_setOne->isChecked());
    m_value->setEnabled(m_setOne->isChecked());
}

// A fresh value box for each field, under that field's own key and length rules.
void frmWriteControllers::fieldChanged()
{
    auto *box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("txtValue"));
    const QString set = m_dataSet->currentData().toString();
    const int field = m_field->currentIndex();
    // The index is -1 when the list is empty, and the box then gets no rule. Otherwise the index
    // is used as it is in boxNames() or in fieldRule, so those follow the order that fieldNames
    // gives.
    if (field >= 0)
        ui::bindFieldRule(box, set == history::kSettings ? settings::boxRule(settings::boxNames()[field])
                                                         : specialcodes::fieldRule(field));
    delete m_form->replaceWidget(m_value, box); // the layout hands its old item back to be freed
    // replaceWidget does not delete the old box itself, so it is freed here.
    delete m_value;
    m_value = box;
    if (auto *label = qobject_cast<QLabel *>(m_form->labelForField(box)))
        label->setBuddy(box); // Alt+V reaches the new box
    // The new box takes the same enabled state that choiceChanged gives the value.
    m_value->setEnabled(m_setOne->isChecked());
}

// Every building that can be written ticked, or, when all of them are, none.
void frmWriteControllers::cmdTickAll_Click()
{
    // Rows with no way are skipped both in the check and in the change. For example, three
    // reachable rows with two ticked become all ticked, and all three ticked become none. With no
    // reachable rows nothing changes.
    bool allTicked = true;
    for (int row = 0; row < m_buildings->rowCount(); ++row)
        if (m_buildingList[row].hasWay && m_buildings->item(row, 0)->checkState() != Qt::Checked)
            allTicked = false;
    for (int row = 0; row < m_buildings->rowCount(); ++row)
        if (m_buildingList[row].hasWay)
            m_buildings->item(row, 0)->setCheckState(allTicked ? Qt::Unchecked : Qt::Checked);
}

WriteChoice frmWriteControllers::choice() const
{
    // Field and value keep WriteChoice's defaults unless one value is being set, so a whole or
    // changes-only write carries neither.
    WriteChoice chosen;
    chosen.dataSet = m_dataSet->currentData().toString();
    chosen.changesOnly = m_changesOnly->isChecked();
    if (m_setOne->isChecked()) {
        chosen.field = m_field->currentIndex();
        chosen.value = m_value->text();
    }
    return chosen;
}

void frmWriteControllers::cmdWrite_Click()
{
    // A second write cannot start while one is running.
    if (m_runner && m_runner->running())
        return;
    const WriteChoice chosen = choice();
    // The choice itself is checked before any database read.
    if (const QString refused = refusedChoice(chosen); !refused.isEmpty()) {
        ui::notice(refused);
        return;
    }
    QList<PlannedWrite> plans;
    // Plans are made in table order for each ticked row, each from what the database stores for
    // that building and data set, with changes only taken into account.
    try {
        for (int row = 0; row < m_buildings->rowCount(); ++row)
            if (m_buildings->item(row, 0)->checkState() == Qt::Checked)
                plans << planWrite(storedFor(m_databasePath, m_buildingList[row], chosen.dataSet, chosen.changesOnly), chosen);
    } catch (const db::DbError &) {
        ui::notice(QStringLiteral("The building database could not be read."));
        return;
    }
    if (plans.isEmpty()) {
        ui::notice(QStringLiteral("Tick the buildings to write to."));
        return;
    }
    // Nothing goes out while any building's values would be refused.
    QStringList refusals;
    // A plan with no job carries its refusal text instead.
    for (const PlannedWrite &plan : plans)
        if (!plan.job)
            refusals << plan.refusal;
    if (!refusals.isEmpty()) {
        ui::notice(QStringLiteral("Nothing was sent:\n") + refusals.join(QLatin1Char('\n')));
        return;
    }
    // Lines and jobs are built side by side, so the confirmation lists exactly the buildings that
    // will be sent, in the same order.
    QStringList lines;
    QList<WriteJob> jobs;
    for (const PlannedWrite &plan : plans) {
        lines << confirmLine(plan);
        jobs << *plan.job;
    }
    if (!confirmWrite(lines, this))
        return;
    // Results are cleared only for a new write, not on a retry, so a retry updates the rows the
    // failed buildings already have.
    m_results->setRowCount(0);
    m_failed.clear();
    run(jobs);
}

void frmWriteControllers::run(const QList<WriteJob> &jobs)
{
    // m_jobs, m_outcomes and the runner's items share one index: runner item i is job i and
    // outcome i, and arrived and the skipped handler rely on this.
    m_jobs = jobs;
    m_outcomes.clear();
    // Each run gets a new runner with the count taken now, so changing the count during a run only
    // affects the next run.
    m_runner = std::make_unique<Runner>(m_parallel->value());
    for (const WriteJob &job : jobs) {
        // Each result is shared between the worker closure, which fills it, and this window, which
        // reads it once the runner reports that index.
        auto result = std::make_shared<WriteResult>();
        result->building = job.building;
        m_outcomes << result;
        m_runner->add(job.building, job.way.throughModem(),
                      [job, result](comm::ControllerLink &line, const std::function<bool()> &cancelled) {
                          *result = writeController(line, job, cancelled);
                      });
        // On a retry the building already has a row, which shows "waiting" until its result comes.
        // On a new write the table is empty, and rows are added as results arrive.
        if (const int row = rowOf(m_results, job.building); row >= 0)
            m_results->item(row, Result)->setText(QStringLiteral("waiting"));
    }
    connect(m_runner.get(), &Runner::finished, this, [this](int index) { arrived(index); });
    // An item the runner never began is recorded as cancelled and added to m_failed, so Retry
    // offers it again.
    connect(m_runner.get(), &Runner::skipped, this, [this](int index) {
        WriteResult &result = *m_outcomes[index];
        result.outcome = WriteOutcome::Cancelled;
        result.detail = QStringLiteral("not begun: nothing was sent");
        result.finished = QDateTime::currentDateTimeUtc();
        m_failed << m_jobs[index];
        showRow(result);
        showProgress();
    });
    // When every item has ended the buttons return to rest, and Retry is enabled only if something
    // failed.
    connect(m_runner.get(), &Runner::allFinished, this, [this] {
        m_cancel->setEnabled(false);
        m_write->setEnabled(true);
        m_retry->setEnabled(!m_failed.isEmpty());
        showProgress();
    });
    m_write->setEnabled(false);
    m_retry->setEnabled(false);
    m_cancel->setEnabled(true);
    showProgress();
    // The signals are connected before start, so no result can come before its handler exists.
    m_runner->start();
}

// A building's result as it comes: its history entry, and what a verified
// write sent kept in the database, on the thread that owns the database.
void frmWriteControllers::arrived(int index)
{
    const WriteResult &result = *m_outcomes[index];
    const WriteJob &job = m_jobs[index];
    QString trouble;
    try {
        // An entry with no building is not added to the history.
        if (!result.entry.building.isEmpty()) {
            // The database is opened again for each result.
            const std::shared_ptr<db::Database> database = db::openBuildingData(m_databasePath, db::kMainTable).database;
            history::HistoryStore(*database).append(result.entry);
        }
    } catch (const db::DbError &) {
        // A history failure does not stop the store below; it only shows in the progress line.
        trouble = history::kNotRecorded;
    }
    // Only a verified write of a job that storesAfterWrite accepts is stored, so the database
    // keeps only what the controller acknowledged.
    if (result.outcome == WriteOutcome::Verified && storesAfterWrite(job)) {
        try {
            db::OpenedTable table = db::openBuildingData(m_databasePath, writtenTable(job));
            storeWritten(table, job);
        } catch (const db::DbError &) {
            // If both the history and the store fail, this message replaces the history one.
            trouble = QStringLiteral("%1: what was sent could not be stored").arg(job.building);
        }
    }
    // Every outcome other than Verified, cancelled included, is added to m_failed for Retry.
    if (result.outcome != WriteOutcome::Verified)
        m_failed << job;
    showRow(result);
    showProgress();
    if (!trouble.isEmpty())
        m_progress->setText(trouble);
}

void frmWriteControllers::showRow(const WriteResult &result)
{
    // Rows are keyed by building name, so a building that is already shown is updated in place.
    int row = rowOf(m_results, result.building);
    if (row < 0) {
        row = m_results->rowCount();
        m_results->insertRow(row);
        for (int column = 0; column < ColumnCount; ++column)
            m_results->setItem(row, column, new QTableWidgetItem);
        m_results->item(row, Building)->setText(result.building);
    }
    // Verified shows as "written"; every other outcome uses writeOutcomeText's wording.
    m_results->item(row, Result)->setText(result.outcome == WriteOutcome::Verified ? QStringLiteral("written")
                                                                                   : writeOutcomeText(result.outcome));
    m_results->item(row, Detail)->setText(result.detail);
    m_results->item(row, Time)->setText(result.finished.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
}

void frmWriteControllers::showProgress()
{
    // Before the first run there is nothing to show.
    if (!m_runner)
        return;
    if (m_runner->running()) {
        m_progress->setText(m_runner->runningText());
        return;
    }
    const int total = m_runner->total();
    // Written is the total minus the failed. For example, 10 jobs with 2 failed read "8 of 10
    // buildings written". m_failed is cleared before each run, so only this run's failures count.
    m_progress->setText(QStringLiteral("%1 of %2 buildings written").arg(total - int(m_failed.size())).arg(total));
}

void frmWriteControllers::cmdCancel_Click()
{
    if (m_runner && m_runner->running()) {
        // Only the cancel request is made here; the other buttons reset in the allFinished handler
        // once the running writes end.
        m_runner->cancel();
        m_cancel->setEnabled(false);
        showProgress();
    }
}

// Only the buildings that did not take their write.
void frmWriteControllers::cmdRetry_Click()
{
    // Nothing happens during a run or when nothing has failed.
    if ((m_runner && m_runner->running()) || m_failed.isEmpty())
        return;
    // What each is sent stays as confirmed; the way is read again, since a
    // device server's address may have been put right meanwhile.
    QList<WriteJob> again = m_failed;
    try {
        const QList<Reachable> now = liveBuildings(m_databasePath, app::session().CommPort);
        // A building that now has no way keeps the way it had.
        for (WriteJob &job : again)
            for (const Reachable &b : now)
                if (b.building == job.building && b.hasWay)
                    job.way = b.way;
    } catch (const db::DbError &) {
        // the ways as they were
    }
    // Cleared after the copy, so this run's failures alone fill it again.
    m_failed.clear();
    run(again);
}

// Closing while writes run cancels them: each ends its exchange and its session first.
void frmWriteControllers::closeEvent(QCloseEvent *event)
{
    cmdCancel_Click();
    // When whenEnded returns true the close is ignored for now, and close() is called again
    // through the callback; otherwise the window closes at once.
    if (m_runner && m_runner->whenEnded(this, [this] { close(); }))
        event->ignore();
}

} // namespace fleet
