#pragma once
// The window shown while an Access file is imported: the building being read,
// a bar, and a Cancel (the button, Esc or the window's close button).
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace accessimport {

class frmImporting final : public QDialog {
    Q_OBJECT
public:
    explicit frmImporting(QWidget *parent = nullptr);

public Q_SLOTS:
    void showStep(const QString &name, int done, int total);
    void cmdCancel_Click();

Q_SIGNALS:
    void cancelRequested();

protected:
    void reject() override { cmdCancel_Click(); }
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};

} // namespace accessimport
