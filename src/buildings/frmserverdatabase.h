#pragma once
// File > Open Server Database on the building screen: host, port, database
// and user of a PostgreSQL server, and a password kept only in memory. The
// server opened becomes the database in use and is remembered for the next
// start. A file in use can first be copied onto a server that holds no
// buildings yet, in one transaction, with a progress window and Cancel.
#include "app/screens.h"

namespace Ui {
class frmServerDatabase;
}

namespace buildings {

class frmServerDatabase final : public app::Screen {
    Q_OBJECT
public:
    explicit frmServerDatabase(QWidget *parent = nullptr);
    ~frmServerDatabase() override;
    void load() override;

public Q_SLOTS:
    void cmdOpen_Click();
    void cmdCopy_Click();
    void cmdCancel_Click();
    void mnuFileExit_Click();

private:
    // The server typed in, its password kept; empty when the boxes do not
    // make one (the person has been told why).
    QString typedAddress();

    Ui::frmServerDatabase *ui;
    QString m_rootCert; // of the address the window opened on, kept while TLS is asked for
};

} // namespace buildings
