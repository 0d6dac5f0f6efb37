#include "app/frmsignon.h"
#include "app/appfolder.h"
#include "app/firststart.h"
#include "app/sessionstate.h"
#include "db/buildingtables.h"
#include "db/serveraddress.h"
#include "import/accessheader.h"
#include "import/importflow.h"
#include "db/upgrade.h"
#include "ui/progresswindow.h"
#include "ui/seam.h"
#include "ui_frmSignOn.h"

#include <QScopeGuard>

namespace app {

frmSignOn::frmSignOn(QWidget *parent)
    : Screen(ScreenId::SignOn, parent), tmrSignOn(new QTimer(this)), ui(new Ui::frmSignOn)
{
    ui->setupUi(this);
    tmrSignOn->setObjectName(QStringLiteral("tmrSignOn"));
    tmrSignOn->setInterval(kSignOnMilliseconds);
    // A coarse timer of two seconds may fire 100 ms early or late.
    tmrSignOn->setTimerType(Qt::PreciseTimer);
    connect(tmrSignOn, &QTimer::timeout, this, &frmSignOn::tmrSignOn_Timer);
}

frmSignOn::~frmSignOn() { delete ui; }

void frmSignOn::load()
{
    ui->lblVersion->setText(programVersionText());
    SessionState &s = session();
    s.LastBuildingName.clear();
    s.CommPort = startInAppFolder(appFolder(), &s.StartWarning);
    tmrSignOn->start();
    // A file of the earlier layout is upgraded when first opened (seconds for
    // thousands of buildings): let that happen while the sign-on is on show
    // rather than after it.
    QTimer::singleShot(0, this, &frmSignOn::upgradeFirst);
}

QString frmSignOn::upgradeInItsWindow(const QString &path, QWidget *parent)
{
    ui::ProgressWindow window(QStringLiteral("Upgrading the database"), parent);
    db::setUpgradeProgress(window.progress());
    const auto forget = qScopeGuard([] { db::setUpgradeProgress({}); });
    try {
        db::Database::open(path)->tableCount();
    } catch (const db::Cancelled &cancelled) {
        return cancelled.message();
    } catch (const db::DbError &) {
        // The screen that opens it next reports an unusable file.
    }
    return {};
}

// Its progress window keeps the sign-on painted; its Cancel leaves the file
// as it was, and the sign-on goes on as for a file it cannot use.
void frmSignOn::upgradeFirst()
{
    m_opening = true;
    m_cancelled = upgradeInItsWindow(startDatabasePath(), this);
    m_opening = false;
    if (std::exchange(m_timerDue, false))
        tmrSignOn_Timer(); // may close this screen: nothing after it
}

void frmSignOn::tmrSignOn_Timer()
{
    tmrSignOn->stop();
    if (m_opening) {
        m_timerDue = true;
        return;
    }
    SessionState &s = session();
    s.DatabasePath = startDatabasePath();
    try {
        if (!m_cancelled.isEmpty())
            throw db::FileRefused(std::exchange(m_cancelled, QString()));
        s.ActiveDatabase = db::Database::open(s.DatabasePath);
        // An empty file opens as an empty database: without Main it is no
        // more usable than a missing or damaged one.
        if (!s.ActiveDatabase->walkTo(db::kMainTable))
            throw db::DbError("no Main table");
    } catch (const db::DbError &error) {
        s.ActiveDatabase.reset();
        // Why first: a file kept from this program (a newer layout, a failed
        // upgrade, damage), or the engine's reason (locked, not a database).
        if (const QString cause = db::causeBeneath(error); !cause.isEmpty())
            ui::notice(cause);
        // A server remembered from the last run that wants its password (kept
        // in memory only, so typed again each run) or does not answer: its
        // window, with the address filled in, is the other way on.
        if (db::isServerAddress(s.DatabasePath) && ui::askYesNo(kTryServerAgain, kSelectDatabase)) {
            screens().show(ScreenId::ServerDatabase);
            screens().unload(ScreenId::SignOn);
            return;
        }
        chooseDatabaseFile();
        return;
    }
    screens().show(ScreenId::BldgSelect);
    screens().unload(ScreenId::SignOn);
}

void frmSignOn::chooseDatabaseFile()
{
    SessionState &s = session();
    ui::notice(kSelectDatabase);
    const ui::FileChoice choice = ui::seam().openFile({QStringLiteral("Open"), kDatabaseFilter, appFolder(), QString()});
    s.DatabasePath = choice.failed ? QString() : choice.path;
    if (s.DatabasePath.isEmpty()) {
        ui::criticalThenEnd(QStringLiteral("No Data Base Available"));
        return;
    }
    // An Access file is offered for import; declined or failed, the
    // building screen finds the file unusable as before.
    if (accessimport::isAccessFile(s.DatabasePath)) {
        if (const std::optional<QString> imported = accessimport::offerImport(s.DatabasePath, screens().find(ScreenId::SignOn)))
            s.DatabasePath = *imported;
    } else if (const QString cancelled = upgradeInItsWindow(s.DatabasePath, screens().find(ScreenId::SignOn));
               !cancelled.isEmpty()) {
        // Another file, or none (which ends the program).
        ui::notice(cancelled);
        chooseDatabaseFile();
        return;
    }
    screens().show(ScreenId::BldgSelect);
    screens().unload(ScreenId::SignOn);
}

} // namespace app
