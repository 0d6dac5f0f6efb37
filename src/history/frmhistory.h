#pragma once
// The selected building's programming history, newest first, filtered by
// data set, saved and printed through the shared report flow. It only reads:
// the program never edits the history.
#include "app/screens.h"
#include "history/historyentry.h"

namespace Ui {
class frmHistory;
}

namespace history {

class frmHistory final : public app::Screen {
    Q_OBJECT
public:
    explicit frmHistory(QWidget *parent = nullptr);
    ~frmHistory() override;
    void load() override;

public Q_SLOTS:
    void cboDataSet_Click();
    void lstHistory_Click();
    void cmdClose_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();

private:
    QString dataSet() const; // empty: all
    reports::Report report() const;
    Ui::frmHistory *ui;
    QList<Entry> m_entries;
    QList<Entry> m_shown; // the lines of the list, in order
};

} // namespace history
