/*
 * Reads a PostgreSQL server's details from the window's boxes and either opens that server as the
 * session's database or copies the file in use onto it. typedAddress is the shared first step of
 * Open and Copy: it turns the boxes into an address through serverAddressOf, reports any bad
 * entry, and stores the typed password against that address. Open switches the session to the
 * server, remembers the address and reloads the building screen. Copy leaves the file in use and
 * only reports the result.
 */
#include "buildings/frmserverdatabase.h"
#include "app/appfolder.h"
#include "app/databasechoice.h"
#include "app/frmsignon.h"
#include "app/sessionstate.h"
#include "buildings/serverfields.h"
#include "db/buildingtables.h"
#include "db/copydatabase.h"
#include "db/serveraddress.h"
#include "ui/dialogkeys.h"
#include "ui/progresswindow.h"
#include "ui/seam.h"
#include "ui/waitstate.h"
#include "ui_frmServerDatabase.h"

#include <QFileInfo>

namespace buildings {

frmServerDatabase::frmServerDatabase(QWidget *parent)
    : app::Screen(app::ScreenId::ServerDatabase, parent), ui(new Ui::frmServerDatabase)
{
    ui->setupUi(this);
    connect(ui->cmdOpen, &QPushButton::clicked, this, &frmServerDatabase::cmdOpen_Click);
    connect(ui->cmdCopy, &QPushButton::clicked, this, &frmServerDatabase::cmdCopy_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmServerDatabase::cmdCancel_Click);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmServerDatabase::cmdCancel_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmServerDatabase::mnuFileExit_Click);
    // Verify can be ticked only while Encrypted is ticked. load also sets it directly, because
    // setChecked emits toggled only when the state changes.
    connect(ui->chkEncrypted, &QCheckBox::toggled, ui->chkVerify, &QCheckBox::setEnabled);
    ui::makeDialog(this, ui->cmdOpen, [this] { ui->cmdCancel->click(); });
}

frmServerDatabase::~frmServerDatabase() { delete ui; }

// Opened on the server in use, its boxes hold it; otherwise the usual start.
void frmServerDatabase::load()
{
    // These defaults apply when the database in use is not a server address, for example a file
    // path; the user name comes from the USER environment variable.
    ServerFields fields{QStringLiteral("localhost"), QStringLiteral("5432"), QStringLiteral("tarvix"),
                        qEnvironmentVariable("USER")};
    if (const std::optional<db::ServerAddress> inUse = db::parseServerAddress(app::session().DatabasePath))
        fields = fieldsOf(*inUse);
    ui->txtHost->setText(fields.host);
    ui->txtPort->setText(fields.port);
    ui->txtDatabase->setText(fields.database);
    ui->txtUser->setText(fields.user);
    ui->txtPassword->clear();
    ui->chkEncrypted->setChecked(fields.encrypted);
    ui->chkVerify->setChecked(fields.verified);
    ui->chkVerify->setEnabled(fields.encrypted);
    // The root certificate has no box, so it is held here and passed back through typedAddress.
    m_rootCert = fields.rootCert;
    const QString inUse = app::session().DatabasePath;
    // Copy needs a file in use: an empty path or a server address turns it off.
    ui->cmdCopy->setEnabled(!inUse.isEmpty() && !db::isServerAddress(inUse));
    ui->txtHost->setFocus();
}

QString frmServerDatabase::typedAddress()
{
    const auto read = serverAddressOf({ui->txtHost->text(), ui->txtPort->text(), ui->txtDatabase->text(),
                                       ui->txtUser->text(), ui->chkEncrypted->isChecked(),
                                       ui->chkEncrypted->isChecked() && ui->chkVerify->isChecked(), m_rootCert});
    if (const auto *problem = std::get_if<QString>(&read)) {
        ui::notice(*problem);
        return {};
    }
    const QString address = db::serverAddressText(std::get<db::ServerAddress>(read));
    // The password is stored under the exact address text before Open or Copy uses that address.
    db::Database::keepPassword(address, ui->txtPassword->text());
    return address;
}

void frmServerDatabase::cmdOpen_Click()
{
    const QString address = typedAddress();
    if (address.isEmpty())
        return;
    try {
        // A server that opens but has no Main table is refused; the opened database is only
        // checked here, and the session keeps its old path until the check passes.
        if (!db::Database::open(address)->walkTo(db::kMainTable))
            throw db::DbError("no Main table");
    } catch (const db::FileRefused &refused) {
        ui::notice(refused.message());
        return;
    } catch (const db::DbError &error) {
        // The client library's reason (a refused login, an unknown host)
        // never holds the password.
        ui::notice(QStringLiteral("The server database could not be opened: %1")
                       .arg(QString::fromStdString(error.what()).trimmed()));
        return;
    }
    app::session().DatabasePath = address;
    // Failing to remember the address is only reported: the server stays in use for this run.
    if (!app::rememberDatabase(app::appFolder(), address))
        ui::notice(QStringLiteral("The server database is open, but it could not be remembered for the next start."));
    app::screens().unload(app::ScreenId::ServerDatabase);
    app::screens().reload(app::ScreenId::BldgSelect);
}

// The file in use stays in use: Open then changes to the server, once the
// person has seen the copy is there.
void frmServerDatabase::cmdCopy_Click()
{
    const QString file = app::session().DatabasePath;
    const QString address = typedAddress();
    if (address.isEmpty())
        return;
    QString said;
    {
        ui::ProgressWindow window(QStringLiteral("Copying to the server"), this);
        ui::WaitScope wait;
        try {
            const db::CopyResult copied = db::copyDatabase(file, address, window.progress());
            said = QStringLiteral("The buildings of %1 were copied onto the server: %2 tables, %3 rows. Choose Open "
                                  "to use the server database.")
                       .arg(QFileInfo(file).fileName())
                       .arg(copied.tables)
                       .arg(copied.rows);
        } catch (const db::FileRefused &refused) {
            said = refused.message(); // cancelled, or the server already holds buildings
        } catch (const db::DbError &error) {
            // The client library's reason, as for Open: never the password.
            said = QStringLiteral("The buildings could not be copied (%1). Nothing was copied.")
                       .arg(QString::fromStdString(error.what()).trimmed());
        }
    }
    ui::notice(said);
}

void frmServerDatabase::cmdCancel_Click()
{
    app::screens().unload(app::ScreenId::ServerDatabase);
    // Offered by a start whose remembered server did not open: the file
    // chooser is the other way on.
    if (!app::screens().find(app::ScreenId::BldgSelect))
        app::frmSignOn::chooseDatabaseFile();
}

void frmServerDatabase::mnuFileExit_Click() { ui::seam().endProgram(); }

} // namespace buildings
