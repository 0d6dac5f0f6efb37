#pragma once
// The building selection screen: lists the buildings of the open database,
// shows one, adds, modifies and deletes buildings, switches database files and
// leads on to the selected building's tenant list. Every change reloads it.
#include "app/screens.h"
#include "buildings/buildingrules.h"

#include <QTimer>

class QLineEdit;

namespace Ui {
class frmBldgSelect;
}

namespace buildings {

class frmBldgSelect final : public app::Screen {
    Q_OBJECT
public:
    static constexpr int kReselectMilliseconds = 500;

    explicit frmBldgSelect(QWidget *parent = nullptr);
    ~frmBldgSelect() override;
    void load() override;

    QTimer *Timer1;

public Q_SLOTS:
    void Timer1_Timer();
    void lstLocation_Click();
    void lstLocation_DblClick();
    void cmdAddLocation_Click();
    void cmdModify_Click();
    void cmdClear_Click();
    void cmdApply_Click();
    void cmdNext_Click();
    void cmdExit_Click();
    void mnuFileOpen_Click();
    void mnuFileOpenServer_Click();
    void mnuFileExit_Click();
    void mnuToolsCommport_Click();
    void mnuToolsHistory_Click();
    void mnuHelpAbout_Click();
    void mnuHelpHelp_Click();

private:
    QList<QLineEdit *> boxes() const;
    QLineEdit *box(Field field) const;
    BuildingFields fields() const;
    void showCurrentRow();

    Ui::frmBldgSelect *ui;
    bool AddMode = false;
};

} // namespace buildings
