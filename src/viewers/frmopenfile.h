#pragma once
// A saved report (ViewFileName) to read, edit, save back and print.
#include "app/screens.h"

namespace Ui {
class frmOpenFile;
}

namespace viewers {

class frmOpenFile final : public app::Screen {
    Q_OBJECT
public:
    explicit frmOpenFile(QWidget *parent = nullptr);
    ~frmOpenFile() override;
    void load() override;

public Q_SLOTS:
    void mnuFilePrint_Click();
    void mnuFileClose_Click();
    void mnuFileExit_Click();

private:
    Ui::frmOpenFile *ui;
    QString m_loadedText; // as the box showed it right after loading
};

} // namespace viewers
