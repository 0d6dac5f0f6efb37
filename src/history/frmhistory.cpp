/*
 * Shows the session building's history. load reads every entry from the history store, and
 * cboDataSet_Click filters those entries into the list. lstHistory_Click shows the values of the
 * chosen line, and the File menu turns the filtered entries into a report that can be saved, saved
 * under a new name or printed. m_entries holds everything read, while m_shown holds the listed
 * entries in list order, so a list row indexes it directly.
 */
#include "history/frmhistory.h"
#include "app/sessionstate.h"
#include "history/historystore.h"
#include "reports/reportflow.h"
#include "ui/dialogkeys.h"
#include "ui/fixedfont.h"
#include "ui/seam.h"
#include "ui_frmHistory.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

namespace history {

frmHistory::frmHistory(QWidget *parent) : app::Screen(app::ScreenId::History, parent), ui(new Ui::frmHistory)
{
    ui->setupUi(this);
    ui->lstHistory->setFont(ui::equalAdvanceFont(ui->lstHistory->font()));
    ui::makeDialog(this, ui->cmdClose, [this] { cmdClose_Click(); });
    connect(ui->lstHistory, &QListWidget::currentRowChanged, this, &frmHistory::lstHistory_Click);
    connect(ui->cboDataSet, &QComboBox::currentIndexChanged, this, &frmHistory::cboDataSet_Click);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmHistory::cmdClose_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmHistory::cmdClose_Click);
    connect(ui->mnuFileSave, &QAction::triggered, this, &frmHistory::mnuFileSave_Click);
    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &frmHistory::mnuFileSaveAs_Click);
    connect(ui->mnuFilePrint, &QAction::triggered, this, &frmHistory::mnuFilePrint_Click);
}

frmHistory::~frmHistory() { delete ui; }

void frmHistory::load()
{
    app::SessionState &s = app::session();
    ui->lblLocationInfo->setText(s.BuildingName);
    m_entries.clear();
    ui->lblUnreadable->clear();
    try {
        // Rows the store could not read are only counted, and the count is shown beside the list.
        const HistoryStore::Listing listing = HistoryStore(*db::Database::open(s.DatabasePath)).entries(s.BuildingName);
        m_entries = listing.entries;
        if (listing.unreadable > 0)
            ui->lblUnreadable->setText(unreadableRows(listing.unreadable));
    } catch (const db::DbError &) {
        ui->lblUnreadable->setText(kUnreadable);
        ui::notice(kUnreadable);
    }
    // Fills the list from the new entries under the current filter.
    cboDataSet_Click();
}

QString frmHistory::dataSet() const
{
    // Index 0, and -1 when there is no selection, both mean all data sets, returned as an empty
    // string.
    return ui->cboDataSet->currentIndex() <= 0 ? QString() : ui->cboDataSet->currentText();
}

void frmHistory::cboDataSet_Click()
{
    ui->lstHistory->clear();
    ui->lblValues->clear();
    m_shown = filtered(m_entries, dataSet());
    int widest = 0;
    const QFontMetrics metrics(ui->lstHistory->font());
    for (const Entry &entry : m_shown) {
        ui->lstHistory->addItem(historyLine(entry));
        widest = std::max(widest, metrics.horizontalAdvance(historyLine(entry)));
    }
    // Every line whole, its last column included, without scrolling sideways.
    const int room = widest + 2 * ui->lstHistory->frameWidth() + ui->lstHistory->verticalScrollBar()->sizeHint().width()
                     + 4 * metrics.averageCharWidth();
    // The minimum width only ever grows, so a narrower filter does not shrink it, and it is capped
    // at 1200 pixels. For example, a widest line of 900 px asks for 900 plus the frames, the
    // scroll bar and four average characters.
    ui->lstHistory->setMinimumWidth(std::max(ui->lstHistory->minimumWidth(), std::min(room, 1200)));
}

void frmHistory::lstHistory_Click()
{
    // What the selected write sent, or what the read brought.
    const int row = ui->lstHistory->currentRow();
    // With no current row, which is -1 after clearing, the values label is emptied.
    if (row < 0 || row >= m_shown.size()) {
        ui->lblValues->clear();
        return;
    }
    const Entry &entry = m_shown[row];
    ui->lblValues->setText((entry.direction == Direction::Write ? QStringLiteral("Sent: ") : QStringLiteral("Read: "))
                           + (entry.values.isEmpty() ? QStringLiteral("nothing") : entry.values.join(QStringLiteral(" | "))));
}

void frmHistory::cmdClose_Click() { app::screens().unload(screenId()); }

reports::Report frmHistory::report() const
{
    // Filters the entries again, which yields the same entries as m_shown.
    return historyReport(app::session().BuildingName, dataSet(), filtered(m_entries, dataSet()), QDate::currentDate());
}

void frmHistory::mnuFileSave_Click() { reports::save(report()); }
void frmHistory::mnuFileSaveAs_Click() { reports::saveAs(report()); }
void frmHistory::mnuFilePrint_Click() { reports::print(report()); }

} // namespace history
