#pragma once
// Write to Many: the buildings chosen, one data set whole or changes only,
// or one value set in all of them; a confirmation listing what each building
// is sent; then the writes, several at once, one row per building as its
// result comes, "building N of M", Cancel, and Retry the failed ones. The
// database keeps a set value only where the controller acknowledged it, and
// every write goes into the history.
#include "fleet/fleetdata.h"
#include "fleet/fleetwrite.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace fleet {

class Runner;

class frmWriteControllers final : public QWidget {
    Q_OBJECT
public:
    explicit frmWriteControllers(QWidget *parent = nullptr);
    ~frmWriteControllers() override;
    // The one window, made or raised.
    static void open();

public Q_SLOTS:
    void cmdTickAll_Click();
    void cmdWrite_Click();
    void cmdCancel_Click();
    void cmdRetry_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadBuildings();
    void choiceChanged();
    void fieldChanged();
    WriteChoice choice() const;
    void run(const QList<WriteJob> &jobs);
    void arrived(int index);
    void showProgress();
    void showRow(const WriteResult &result);

    QTableWidget *m_buildings;
    QComboBox *m_dataSet;
    QRadioButton *m_whole, *m_changesOnly;
    QCheckBox *m_setOne;
    QComboBox *m_field;
    QLineEdit *m_value;
    QFormLayout *m_form;
    QSpinBox *m_parallel;
    QTableWidget *m_results;
    QLabel *m_progress;
    QPushButton *m_all, *m_write, *m_cancel, *m_retry;
    QList<Reachable> m_buildingList;
    std::unique_ptr<Runner> m_runner;
    QList<WriteJob> m_jobs; // this run's, in the runner's order
    QList<std::shared_ptr<WriteResult>> m_outcomes;
    QList<WriteJob> m_failed; // every building of the last runs that did not take its write
    QString m_databasePath;
};

} // namespace fleet
