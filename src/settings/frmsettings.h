#pragma once
// The settings screen: shows the building's settings from its table, keeps
// the 24 boxes to their field rules, writes the settings to the connected
// controller (then stores them) and reads them back from its memory. What it
// shares with the other data screens about the connection is in
// comm::ConnectedDataScreen.
#include "link/connecteddatascreen.h"
#include "settings/settingsrules.h"

class QLineEdit;

namespace Ui {
class frmSettings;
}

namespace settings {

class frmSettings final : public comm::ConnectedDataScreen {
    Q_OBJECT
public:
    explicit frmSettings(QWidget *parent = nullptr);
    ~frmSettings() override;
    void load() override;

    // The last reply taken from the controller.
    QString strSerialData;

private:
    SettingsValues m_stored; // as the database holds them

public Q_SLOTS:
    void cmdWrite_Click();
    void optTarvix_Click();

private:
    QLineEdit *box(const QString &name) const;
    SettingsValues shownValues() const;
    bool hasUnsentEdits() const override { return shownValues() != m_stored; }
    reports::Report report() const override;
    reports::Comparison comparison() const override;
    // Puts values into the boxes as stored or typed, with no rule applied.
    void showBoxes(const SettingsValues &values, const QStringList &boxes);
    // Puts values read from the controller into the boxes through their length rules.
    void fillBoxes(const SettingsValues &values, const QStringList &boxes);
    void showSwitches(const SettingsValues &values);

    Ui::frmSettings *ui;
};

} // namespace settings
