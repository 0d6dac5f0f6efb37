/*
 * Builds the transfer progress window: the doing text, a bar with a "Record N of M" count, and a
 * Cancel button. Cancel only raises a flag, which the transfer reads through cancelRequested.
 * setTotal starts each transfer afresh, and setDone moves the bar and the count.
 */
#include "tenants/frmprogress.h"
#include "ui/dialogkeys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tenants {

frmProgress::frmProgress(app::ScreenId id, const QString &caption, const QString &doing, QWidget *parent)
    : app::Screen(id, parent), m_label(new QLabel(doing)), m_bar(new QProgressBar), m_count(new QLabel),
      m_cancel(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(id == app::ScreenId::Writing ? QStringLiteral("frmWriting") : QStringLiteral("frmReading"));
    setWindowTitle(caption);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // The count label beside the bar carries the numbers, so the bar shows no text of its own.
    m_bar->setTextVisible(false);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_label);
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(m_bar, 1);
    barRow->addWidget(m_count);
    layout->addLayout(barRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setCentralWidget(central);
    m_bar->setMinimumWidth(320);
    connect(m_cancel, &QPushButton::clicked, this, &frmProgress::cmdCancel_Click);
    ui::pressButtonsOnEnter(this);
}

void frmProgress::keyPressEvent(QKeyEvent *event)
{
    // Esc takes the same path as the Cancel button. Other keys keep the base screen's behaviour.
    if (event->key() == Qt::Key_Escape)
        cmdCancel_Click();
    else
        app::Screen::keyPressEvent(event);
}

void frmProgress::setTotal(int total)
{
    // Clearing the flag and enabling Cancel again lets the same window run another transfer after
    // one was cancelled.
    m_total = total;
    m_done = 0;
    m_cancelled = false;
    m_cancel->setEnabled(true);
    m_bar->setRange(0, total);
    m_bar->setValue(0);
    showCount();
}

void frmProgress::setDone(int done)
{
    m_done = done;
    m_bar->setValue(done);
    showCount();
}

void frmProgress::showCount() { m_count->setText(QStringLiteral("Record %1 of %2").arg(m_done).arg(m_total)); }

void frmProgress::cmdCancel_Click()
{
    // The record in flight is finished first, so the controller is never left mid-record.
    m_cancelled = true;
    // Disabled so the request is made once. setTotal enables it again.
    m_cancel->setEnabled(false);
}

} // namespace tenants
