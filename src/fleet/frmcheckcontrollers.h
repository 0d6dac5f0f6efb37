#pragma once
// Check Controllers: every building with a way set, read and compared with
// the database, several at once; one row per building as its result comes,
// "building N of M", Cancel, a building's compare from its row, and the list
// saved or printed through the report flow. Every read goes into the history.
#include "fleet/fleetcheck.h"
#include "fleet/fleetdata.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace fleet {

class Runner;

class frmCheckControllers final : public QWidget {
    Q_OBJECT
public:
    explicit frmCheckControllers(QWidget *parent = nullptr);
    ~frmCheckControllers() override;
    // The one window, made or raised.
    static void open();

public Q_SLOTS:
    void cmdCheck_Click();
    void cmdCancel_Click();
    void cmdCompare_Click();
    void cmdSave_Click();
    void cmdPrint_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void arrived(int index);
    void showRow(int index);
    void showProgress();
    QList<CheckResult> shownResults() const;

    QTableWidget *m_table;
    QLabel *m_progress;
    QSpinBox *m_parallel;
    QPushButton *m_check, *m_cancel, *m_compare, *m_save, *m_print;
    std::unique_ptr<Runner> m_runner;
    QList<std::shared_ptr<CheckResult>> m_results;
    QString m_databasePath;
};

} // namespace fleet
