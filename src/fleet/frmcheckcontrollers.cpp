/*
 * Checks every reachable building's controller at once and lists a row for each as it ends. Check
 * reads each building's snapshot from the database on this thread, then gives a Runner one work
 * item per building. Each item fills its own shared CheckResult, which the window reads only after
 * the runner says that building finished or was skipped. Finished reads go into the history here,
 * as this thread owns the database. Rows carry their result's index, so Compare, Save and Print
 * map back to m_results, and closing waits for exchanges in flight.
 */
#include "fleet/frmcheckcontrollers.h"

#include "app/appfolder.h"
#include "app/sessionstate.h"
#include "db/buildingtables.h"
#include "db/tablewalk.h"
#include "fleet/fleetrunner.h"
#include "history/historystore.h"
#include "link/frmcompare.h"
#include "reports/reportflow.h"
#include "ui/seam.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fleet {

namespace {
// Only one window exists. The QPointer clears when the window is deleted on close, so open then
// makes a new one.
QPointer<frmCheckControllers> g_window;
// The first six columns take checkCsvRow's first six cells, and Time comes last.
enum Column { Building, Result, Settings, Codes, Tenants, Detail, Time, ColumnCount };
}

frmCheckControllers::frmCheckControllers(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCheckControllers"));
    setWindowTitle(QStringLiteral("Check Controllers"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("lstResults"));
    m_table->setHorizontalHeaderLabels(
        {"Building", "Result", "Settings", "Special Codes", "Tenants", "Detail", "Time"});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("lblProgress"));
    m_parallel = new QSpinBox(this);
    m_parallel->setObjectName(QStringLiteral("spnParallel"));
    m_parallel->setRange(1, kMostParallel);
    m_parallel->setValue(savedParallel(app::appFolder()));
    // Each change is kept in the application folder at once; the value is read only when Check
    // makes a runner.
    connect(m_parallel, &QSpinBox::valueChanged, this, [](int n) { saveParallel(app::appFolder(), n); });
    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_check = button(QStringLiteral("cmdCheck"), QStringLiteral("&Check"));
    m_cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("C&ancel"));
    m_compare = button(QStringLiteral("cmdCompare"), QStringLiteral("C&ompare"));
    m_save = button(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    m_print = button(QStringLiteral("cmdPrint"), QStringLiteral("&Print"));
    m_cancel->setEnabled(false);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("At once:"), this));
    top->addWidget(m_parallel);
    top->addWidget(m_progress, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_check, m_cancel, m_compare, m_save, m_print})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    connect(m_check, &QPushButton::clicked, this, &frmCheckControllers::cmdCheck_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmCheckControllers::cmdCancel_Click);
    connect(m_compare, &QPushButton::clicked, this, &frmCheckControllers::cmdCompare_Click);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &frmCheckControllers::cmdCompare_Click);
    connect(m_save, &QPushButton::clicked, this, &frmCheckControllers::cmdSave_Click);
    connect(m_print, &QPushButton::clicked, this, &frmCheckControllers::cmdPrint_Click);
    resize(760, 420);
}

frmCheckControllers::~frmCheckControllers() = default;

void frmCheckControllers::open()
{
    if (!g_window)
        g_window = new frmCheckControllers;
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

void frmCheckControllers::cmdCheck_Click()
{
    // A second Check while one runs does nothing.
    if (m_runner && m_runner->running())
        return;
    m_databasePath = app::session().DatabasePath;
    QList<Snapshot> snapshots;
    // All snapshots are read before anything is cleared or started, so a database error leaves the
    // previous rows and runner as they were.
    try {
        for (const Reachable &b : reachableBuildings(m_databasePath, app::session().CommPort))
            snapshots << snapshotOf(m_databasePath, b);
    } catch (const db::DbError &) {
        ui::notice(QStringLiteral("The building database could not be read."));
        return;
    }
    if (snapshots.isEmpty()) {
        ui::notice(QStringLiteral("No building has a way to reach its controller set. Connect to a building "
                                  "over the network once, and its device server is remembered."));
        return;
    }
    // Replacing the runner destroys the previous one, which has ended.
    m_table->setRowCount(0);
    m_results.clear();
    m_runner = std::make_unique<Runner>(m_parallel->value());
    for (const Snapshot &snapshot : snapshots) {
        // Shared, so the worker writes and the window reads the same result, the window only after
        // finished.
        auto result = std::make_shared<CheckResult>();
        result->building = snapshot.building;
        m_results << result;
        // The snapshot is copied into the work, so the worker never touches the database.
        m_runner->add(snapshot.building, snapshot.way.throughModem(),
                      [snapshot, result](comm::ControllerLink &line, const std::function<bool()> &cancelled) {
                          *result = checkController(line, snapshot, cancelled);
                      });
    }
    // Rows appear in the order buildings end, not the order they were added.
    connect(m_runner.get(), &Runner::finished, this, [this](int index) { arrived(index); });
    connect(m_runner.get(), &Runner::skipped, this, [this](int index) {
        CheckResult &result = *m_results[index];
        // A skipped building still gets a row, marked NotBegun and stamped with the current time.
        result.verdict = Verdict::NotBegun;
        result.finished = QDateTime::currentDateTimeUtc();
        showRow(index);
        showProgress();
    });
    connect(m_runner.get(), &Runner::allFinished, this, [this] {
        m_cancel->setEnabled(false);
        m_check->setEnabled(true);
        showProgress();
    });
    m_check->setEnabled(false);
    m_cancel->setEnabled(true);
    showProgress();
    m_runner->start();
}

// A row as its building's result comes; the reads go into the history here,
// on the thread that owns the database.
void frmCheckControllers::arrived(int index)
{
    const CheckResult &result = *m_results[index];
    try {
        // The database is opened anew for each result, and a failure there still lets the row be
        // shown.
        const std::shared_ptr<db::Database> database = db::openBuildingData(m_databasePath, db::kMainTable).database;
        history::HistoryStore store(*database);
        for (const history::Entry &entry : historyEntries(result))
            store.append(entry);
    } catch (const db::DbError &) {
        m_progress->setText(history::kNotRecorded);
    }
    showRow(index);
    showProgress();
}

void frmCheckControllers::showRow(int index)
{
    const CheckResult &result = *m_results[index];
    const QStringList cells = checkCsvRow(result);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Time shows the finish time in local hours, minutes and seconds.
    const QStringList shown{cells[0], cells[1], cells[2], cells[3], cells[4], cells[5],
                            result.finished.toLocalTime().toString(QStringLiteral("HH:mm:ss"))};
    for (int column = 0; column < ColumnCount; ++column) {
        auto *item = new QTableWidgetItem(shown[column]);
        // Every cell keeps the index into m_results, since row order differs from it.
        item->setData(Qt::UserRole, index);
        m_table->setItem(row, column, item);
    }
}

void frmCheckControllers::showProgress()
{
    if (!m_runner)
        return;
    if (m_runner->running()) {
        m_progress->setText(m_runner->runningText());
        return;
    }
    // After the run, two skipped of five give "3 of 5 buildings checked".
    m_progress->setText(QStringLiteral("%1 of %2 buildings checked").arg(m_runner->finishedCount()).arg(m_runner->total()));
}

void frmCheckControllers::cmdCancel_Click()
{
    if (m_runner && m_runner->running()) {
        m_runner->cancel();
        // Cancel stays off until the next Check; Check comes back on at allFinished.
        m_cancel->setEnabled(false);
        showProgress();
    }
}

void frmCheckControllers::cmdCompare_Click()
{
    const QList<QTableWidgetItem *> chosen = m_table->selectedItems();
    if (chosen.isEmpty())
        return;
    const CheckResult &result = *m_results[chosen.first()->data(Qt::UserRole).toInt()];
    // The first data set that differs, else the first read in full.
    const SetCheck *shown = nullptr;
    for (const SetCheck &set : result.sets)
        if (set.complete && (!shown || (set.comparison.differences() && !shown->comparison.differences())))
            shown = &set;
    if (!shown) {
        ui::notice(QStringLiteral("Nothing was read in full from the controller of %1.").arg(result.building));
        return;
    }
    comm::frmCompare::showComparison(shown->comparison);
}

QList<CheckResult> frmCheckControllers::shownResults() const
{
    QList<CheckResult> shown;
    for (int row = 0; row < m_table->rowCount(); ++row)
        shown << *m_results[m_table->item(row, 0)->data(Qt::UserRole).toInt()];
    return shown;
}

void frmCheckControllers::cmdSave_Click() { reports::saveAs(checkReport(shownResults(), QDate::currentDate())); }

void frmCheckControllers::cmdPrint_Click() { reports::print(checkReport(shownResults(), QDate::currentDate())); }

// Closing while checks run cancels them: each ends its exchange and its session first.
void frmCheckControllers::closeEvent(QCloseEvent *event)
{
    // While checks run, the close is refused and retried once all have ended. whenEnded is false
    // when nothing runs, so the window then closes at once.
    cmdCancel_Click();
    if (m_runner && m_runner->whenEnded(this, [this] { close(); }))
        event->ignore();
}

} // namespace fleet
