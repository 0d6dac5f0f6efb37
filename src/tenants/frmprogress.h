#pragma once
// The windows shown while tenant records go to or come from the controller:
// how many of how many, so a 250-record transfer is seen to move.
#include "app/screens.h"

class QLabel;
class QProgressBar;

namespace tenants {

class frmProgress final : public app::Screen {
    Q_OBJECT
public:
    // frmWriting or frmReading.
    frmProgress(app::ScreenId id, const QString &caption, const QString &doing, QWidget *parent = nullptr);
    void load() override {}
    void setTotal(int total);
    void setDone(int done);

private:
    QLabel *m_label;
    QProgressBar *m_bar;
};

} // namespace tenants
