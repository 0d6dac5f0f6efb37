/*
 * Shows the import's progress in a modal dialog and turns every way of leaving it into one cancel
 * request. The Cancel button runs cmdCancel_Click directly, Esc does so through reject, and the
 * window's close button does so through closeEvent. cmdCancel_Click emits cancelRequested and does
 * not close the dialog itself. showStep replaces the label and the bar's range for each table.
 */
#include "import/frmimporting.h"
#include "import/importrules.h"
#include "ui/dialogkeys.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace accessimport {

frmImporting::frmImporting(QWidget *parent)
    : QDialog(parent), m_label(new QLabel(QStringLiteral("Reading the Access file"))), m_bar(new QProgressBar),
      m_cancel(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("frmImporting"));
    setWindowTitle(kImportCaption);
    setWindowModality(Qt::ApplicationModal);
    m_label->setObjectName(QStringLiteral("lblBuilding"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_bar->setTextVisible(false);
    // A range of 0 to 0 makes the bar a busy indicator until showStep gives it a real total.
    m_bar->setRange(0, 0);
    m_bar->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &frmImporting::cmdCancel_Click);
    ui::pressButtonsOnEnter(this);
}

void frmImporting::showStep(const QString &name, int done, int total)
{
    m_label->setText(QStringLiteral("Reading %1").arg(name));
    m_bar->setRange(0, total);
    m_bar->setValue(done);
}

void frmImporting::cmdCancel_Click()
{
    // The button is disabled so that a second click on it cannot ask again.
    m_cancel->setEnabled(false);
    emit cancelRequested();
}

void frmImporting::closeEvent(QCloseEvent *event)
{
    // The dialog stays open; only the cancel request goes out.
    event->ignore();
    cmdCancel_Click();
}

} // namespace accessimport
