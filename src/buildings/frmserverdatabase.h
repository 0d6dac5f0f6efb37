#pragma once
// File > Open Server Database on the building screen: host, port, database
// and user of a PostgreSQL server, and a password kept only in memory. The
// server opened becomes the database in use and is remembered for the next
// start.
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
    void cmdCancel_Click();
    void mnuFileExit_Click();

private:
    Ui::frmServerDatabase *ui;
    QString m_rootCert; // of the address the window opened on, kept while TLS is asked for
};

} // namespace buildings
