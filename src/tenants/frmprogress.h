#pragma once
// The windows shown while tenant records go to or come from the controller:
// "Record N of M", so a 250-record transfer is seen to move, and a Cancel
// (the button, Esc or the window's close button) that stops the transfer once
// the record in flight is done.
#include "app/screens.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tenants {

class frmProgress final : public app::Screen {
    Q_OBJECT
public:
    // frmWriting or frmReading.
    frmProgress(app::ScreenId id, const QString &caption, const QString &doing, QWidget *parent = nullptr);
    void load() override {}
    void setTotal(int total);
    void setDone(int done);
    bool cancelRequested() const { return m_cancelled; }

public Q_SLOTS:
    void cmdCancel_Click();

protected:
    void closeRequested() override { cmdCancel_Click(); }
    void keyPressEvent(QKeyEvent *event) override;
    bool closesDuringWait() const override { return true; }

private:
    void showCount();
    QLabel *m_label;
    QProgressBar *m_bar;
    QLabel *m_count;
    QPushButton *m_cancel;
    int m_done = 0;
    int m_total = 0;
    bool m_cancelled = false;
};

} // namespace tenants
