#pragma once
// Chooses the comm port: stored in CommPort and in line 1 of setup.txt.
#include "app/screens.h"

#include <optional>

namespace Ui {
class frmCommPort;
}

namespace comm {

// The port typed in the box: its leading number rounded half to even; empty
// when it does not fit a 16-bit port number.
std::optional<qint16> typedCommPort(const QString &text);

class frmCommPort final : public app::Screen {
    Q_OBJECT
public:
    explicit frmCommPort(QWidget *parent = nullptr);
    ~frmCommPort() override;
    void load() override;

public Q_SLOTS:
    void cmdRetry_Click();
    void cmdCancel_Click();
    void mnuFileClose_Click();
    void mnuFileExit_Click();

private:
    void showDevice(const QString &text);
    Ui::frmCommPort *ui;
};

} // namespace comm
