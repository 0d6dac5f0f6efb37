#include "ui/progresswindow.h"
#include "ui/dialogkeys.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr qint64 kShowAfterMs = 500;
// The window system's events (a click, a drag, a screen reader's question)
// are handled every 10 ms of work; the texts and the bar are redrawn at most
// every 50 ms.
constexpr qint64 kEventsMs = 10;
constexpr qint64 kRedrawMs = 50;

} // namespace

qint64 progressShowAfterMs()
{
    bool given = false;
    const qint64 ms = qEnvironmentVariableIntValue("TARVIX_TEST_PROGRESS_AFTER_MS", &given);
    return given && ms >= 0 ? ms : kShowAfterMs;
}

ProgressWindow::ProgressWindow(const QString &title, QWidget *parent)
    : QDialog(parent), m_what(new QLabel), m_count(new QLabel), m_bar(new QProgressBar),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))), m_showAfter(progressShowAfterMs())
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    m_what->setObjectName(QStringLiteral("lblWhat"));
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 0); // busy until the first count
    m_bar->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_what);
    layout->addWidget(m_count);
    layout->addWidget(m_bar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
    pressButtonsOnEnter(this);
    m_since.start();
    // Work that waits in an event loop between its steps still gets its
    // window in time; work that has told nothing yet (a server's password
    // asked for while opening) gets none.
    QTimer::singleShot(m_showAfter, this, [this] {
        if (m_lastShown.isValid())
            appear();
    });
}

ui::Progress ProgressWindow::progress()
{
    return [this](qint64 done, qint64 total, const QString &what) { return step(done, total, what); };
}

bool ProgressWindow::step(qint64 done, qint64 total, const QString &what)
{
    if (m_lastEvents.isValid() && m_lastEvents.elapsed() < kEventsMs)
        return !m_cancelled;
    m_lastEvents.start();
    if (!m_lastShown.isValid() || m_lastShown.elapsed() >= kRedrawMs) {
        m_lastShown.start();
        if (!m_cancelled)
            m_what->setText(what);
        m_count->setText(total > 0 ? QStringLiteral("%1 of %2").arg(done).arg(total) : QString::number(done));
        // The bar counts in thousandths: a total past an int's range still fits.
        m_bar->setRange(0, 1000);
        m_bar->setValue(total > 0 ? int(1000 * done / total) : 0);
    }
    if (m_since.elapsed() >= m_showAfter) {
        appear();
        QCoreApplication::processEvents();
    }
    return !m_cancelled;
}

void ProgressWindow::appear()
{
    if (!isVisible())
        show();
}

void ProgressWindow::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_what->setText(QStringLiteral("Cancelling..."));
    emit cancelRequested();
}

} // namespace ui
