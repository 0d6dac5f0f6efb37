#pragma once
// The window of a long wait run on the user-interface thread: what is being
// done, "N of M", a bar and Cancel (the button, Esc or the close button).
// It appears only once the work has gone on for half a second, and keeps
// itself and the rest painted by handling the window system's events from
// the work's progress, at most twenty times a second.
#include "ui/progress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class ProgressWindow final : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(const QString &title, QWidget *parent = nullptr);

    // The progress to hand the work: false once Cancel was chosen.
    ui::Progress progress();
    bool cancelled() const { return m_cancelled; }

protected:
    void reject() override { cancel(); }

private:
    bool step(qint64 done, qint64 total, const QString &what);
    void cancel();

    QLabel *m_what;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QElapsedTimer m_since;
    QElapsedTimer m_lastShown;
    bool m_cancelled = false;
};

} // namespace ui
