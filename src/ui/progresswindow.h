#pragma once
// The window of a long wait run on the user-interface thread: what is being
// done, "N of M", a bar and Cancel (the button, Esc or the close button).
// It appears only once the work has gone on for half a second, and keeps
// itself and the rest painted by handling the window system's events from
// the work's progress: its events every hundredth of a second, its texts at
// most twenty times a second. Work that waits in an
// event loop of its own (a child process's pipe) is shown at half a second
// too, and hears Cancel at once through cancelRequested.
#include "ui/progress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// The half second before the window appears. TARVIX_TEST_PROGRESS_AFTER_MS
// changes it, for tests only: a test whose work is quick still sees the window.
qint64 progressShowAfterMs();

class ProgressWindow final : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(const QString &title, QWidget *parent = nullptr);

    // The progress to hand the work: false once Cancel was chosen.
    ui::Progress progress();
    bool cancelled() const { return m_cancelled; }

Q_SIGNALS:
    // Cancel was chosen, the moment it was.
    void cancelRequested();

protected:
    void reject() override { cancel(); }

private:
    bool step(qint64 done, qint64 total, const QString &what);
    void cancel();
    void appear();

    QLabel *m_what;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QElapsedTimer m_since;
    QElapsedTimer m_lastShown;
    QElapsedTimer m_lastEvents;
    qint64 m_showAfter;
    bool m_cancelled = false;
};

} // namespace ui
