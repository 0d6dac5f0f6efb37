/*
 * Shows one reports::Comparison kept in a function-local static, so it outlives the window and is
 * shared by every instance. showComparison stores a comparison and then reloads the Compare
 * screen, or shows it when none is loaded. Load fills the grid with one row per compared field, in
 * five columns, colours each differing row, and applies the differences-only filter. Save, Save As
 * and Print each build a fresh report from the stored comparison, dated today.
 */
#include "link/frmcompare.h"
#include "reports/reportflow.h"
#include "ui/dialogkeys.h"
#include "ui_frmCompare.h"

#include <QDate>
#include <QHeaderView>

namespace comm {

namespace {

reports::Comparison &current()
{
    // A single comparison for the whole program. The reference shownComparison returns sees
    // whatever the next showComparison stores.
    static reports::Comparison comparison;
    return comparison;
}

// The order of the columns matches the texts list built in load. The header modes and the cell
// loop use these values as indices.
enum Column { MarkColumn, LocationColumn, FieldColumn, DatabaseColumn, ControllerColumn };

// A light background that dark text stays readable on; the sign says the same
// to anyone who cannot tell the colour.
const QColor kDiffersBackground(255, 214, 204);

} // namespace

frmCompare::frmCompare(QWidget *parent) : app::Screen(app::ScreenId::Compare, parent), ui(new Ui::frmCompare)
{
    ui->setupUi(this);
    ui::makeDialog(this, ui->cmdClose, [this] { cmdClose_Click(); });
    // The values take the room the window is given; the sign and the names their own.
    QHeaderView *header = ui->grdCompare->horizontalHeader();
    // Every column first fits its contents. The two value columns are then switched to share the
    // remaining width.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(DatabaseColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ControllerColumn, QHeaderView::Stretch);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmCompare::cmdClose_Click);
    connect(ui->chkDifferencesOnly, &QCheckBox::clicked, this, &frmCompare::chkDifferencesOnly_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmCompare::cmdClose_Click);
    connect(ui->mnuFileSave, &QAction::triggered, this, &frmCompare::mnuFileSave_Click);
    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &frmCompare::mnuFileSaveAs_Click);
    connect(ui->mnuFilePrint, &QAction::triggered, this, &frmCompare::mnuFilePrint_Click);
}

frmCompare::~frmCompare() { delete ui; }

void frmCompare::showComparison(const reports::Comparison &comparison)
{
    // Stored before the reload or show, because load reads current() and not an argument.
    current() = comparison;
    // An open window is refreshed in place rather than a second one opened.
    if (app::screens().find(app::ScreenId::Compare))
        app::screens().reload(app::ScreenId::Compare);
    else
        app::screens().show(app::ScreenId::Compare);
}

const reports::Comparison &frmCompare::shownComparison() { return current(); }

void frmCompare::load()
{
    const reports::Comparison &comparison = current();
    setWindowTitle(comparison.dataSet + QStringLiteral(": Database and Tarvix"));
    ui->lblLocationInfo->setText(comparison.building);
    ui->lblCount->setText(reports::differenceCount(comparison.differences()));
    QTableWidget *grid = ui->grdCompare;
    // Resizing drops the rows beyond the new count. setItem replaces each old cell, so a reload
    // leaves no stale rows.
    grid->setRowCount(int(comparison.fields.size()));
    for (int row = 0; row < comparison.fields.size(); ++row) {
        const reports::ComparedField &f = comparison.fields[row];
        // The five texts in Column order. The mark column holds kDiffers only for a differing
        // field and is empty otherwise.
        const QStringList texts{f.differs ? reports::kDiffers : QString(), reports::shownLocation(f), f.field,
                                reports::shown(f.database), reports::shown(f.controller)};
        for (int column = MarkColumn; column <= ControllerColumn; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            if (f.differs) {
                item->setBackground(kDiffersBackground);
                // The text colour is fixed to black so it stays dark on the light background
                // whatever the palette's default text colour.
                item->setForeground(Qt::black);
            }
            grid->setItem(row, column, item);
        }
    }
    // Reapplies the checkbox's current state to the rows just filled, since load leaves the
    // checkbox as it was.
    chkDifferencesOnly_Click();
}

void frmCompare::chkDifferencesOnly_Click()
{
    const bool only = ui->chkDifferencesOnly->isChecked();
    // Row indices match current().fields because load sized the grid from the same list.
    for (int row = 0; row < current().fields.size(); ++row)
        ui->grdCompare->setRowHidden(row, only && !current().fields[row].differs);
}

void frmCompare::cmdClose_Click() { app::screens().unload(screenId()); }

// The report is built anew on each command, so it always reflects the comparison now stored and
// today's date.
void frmCompare::mnuFileSave_Click() { reports::save(reports::comparisonReport(current(), QDate::currentDate())); }
void frmCompare::mnuFileSaveAs_Click()
{
    reports::saveAs(reports::comparisonReport(current(), QDate::currentDate()));
}
void frmCompare::mnuFilePrint_Click() { reports::print(reports::comparisonReport(current(), QDate::currentDate())); }

} // namespace comm
