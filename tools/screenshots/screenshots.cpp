// Takes a picture of each main screen of the real program, filled with a
// sample building and connected to a simulated controller, for the README.
//   tarvix-screenshots OUTPUT_FOLDER     (run by scripts/screenshots under Xvfb)
#include "program/allscreens.h"
#include "app/appfolder.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "sim/simulator.h"
#include "ui/scriptedseam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Runs a local event loop for a fixed time, 150 ms by default, so timers and queued events of the
// screens get to run.
void settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void addBuilding(const QString &name, const QString &address, const QString &phone, const QString &units)
{
    // The database is opened anew at the session's path on each call. Every building gets the same
    // last two fields.
    auto database = db::Database::open(app::session().DatabasePath);
    auto rows = database->openRecordset(db::kMainTable);
    buildings::addBuilding(*database, *rows, {name, address, phone, units, "Pat Morgan", "555-0199"});
}

void addTenants(const QString &building)
{
    const QList<QStringList> tenants{{"1", "Avery, J.", "101", "555-0101", "4821"},
                                     {"2", "Brooks, M.", "102", "555-0102", "1933"},
                                     {"3", "Chen, L.", "201", "9,555-0103", "70215"},
                                     {"4", "Diaz, R.", "202", "555-0104", "------"},
                                     {"5", "Evans, K.", "301", "555-0105", "660198"}};
    auto database = db::Database::open(app::session().DatabasePath);
    auto rows = database->openRecordset(building);
    // The building's table already has a first row, so tenants[0] overwrites it through edit() and
    // the other four are added. Each row has five columns.
    rows->moveFirst();
    rows->edit();
    for (int c = 0; c < 5; ++c)
        rows->setValue(c, tenants[0][c]);
    rows->update();
    for (int i = 1; i < tenants.size(); ++i) {
        rows->addNew();
        for (int c = 0; c < 5; ++c)
            rows->setValue(c, tenants[i][c]);
        rows->update();
    }
}

// Returns false when the screen is not shown, and otherwise the result of saving the picture. The
// settles around adjustSize let the layout finish before the grab.
bool snap(app::ScreenId id, const QString &file)
{
    settle();
    app::Screen *screen = app::screens().find(id);
    if (!screen)
        return false;
    screen->adjustSize();
    settle();
    return screen->grab().save(file);
}

// Does nothing when the screen or the button is missing, but settles either way.
void press(app::ScreenId id, const char *button)
{
    if (app::Screen *screen = app::screens().find(id))
        if (auto *b = screen->findChild<QAbstractButton *>(button))
            b->click();
    settle();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        qWarning("usage: tarvix-screenshots OUTPUT_FOLDER");
        // Exit code 2 tells a usage error apart from exit code 1, a failed picture.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // The temporary folder holds the application folder and the database, and is removed when main
    // returns.
    QTemporaryDir folder;
    app::setAppFolder(folder.path());
    ui::ScriptedSeam seam; // nothing asks a question on this path
    app::session().DatabasePath = app::defaultDatabasePath(folder.path());
    db::createBuildingDatabase(app::session().DatabasePath);
    addBuilding("Harbour View", "12 Quay Street", "555-0120", "24");
    addBuilding("Oak Court", "48 Oak Avenue", "555-0148", "5");
    addTenants("Oak Court");

    sim::Simulator controller;
    // The environment variable is set to the value the simulator's start() returns, and port 1 is
    // chosen before the screens are registered.
    qputenv("TARVIX_COMM1", controller.start().toUtf8());
    app::session().CommPort = 1;
    program::registerAllScreens();

    bool ok = true;
    app::screens().show(app::ScreenId::BldgSelect);
    settle(700); // the screen selects the last building half a second after it loads
    ok &= snap(app::ScreenId::BldgSelect, out.filePath("building-selection.png"));
    auto *list = app::screens().find(app::ScreenId::BldgSelect)->findChild<QListWidget *>("lstLocation");
    // Oak Court is chosen because it is the building given tenants. If it is not found, value(0)
    // gives a null item.
    list->setCurrentItem(list->findItems("Oak Court", Qt::MatchExactly).value(0));
    press(app::ScreenId::BldgSelect, "cmdNext");
    ok &= snap(app::ScreenId::TenantList, out.filePath("tenant-list.png"));
    press(app::ScreenId::TenantList, "cmdSettings");
    ok &= snap(app::ScreenId::Settings, out.filePath("settings.png"));
    // Going back to the tenant list lets the next press find that screen's button.
    press(app::ScreenId::Settings, "cmdBack");
    press(app::ScreenId::TenantList, "cmdSpecialCodes");
    ok &= snap(app::ScreenId::SpecialCodes, out.filePath("special-codes.png"));
    press(app::ScreenId::SpecialCodes, "cmdBack");
    // The first press opens the Connect screen, and its own cmdConnect leads to the transmission
    // screen pictured next.
    press(app::ScreenId::TenantList, "cmdConnect");
    press(app::ScreenId::Connect, "cmdConnect");
    ok &= snap(app::ScreenId::TransmitTenants, out.filePath("transmission.png"));

    // Screens, session and databases are torn down before the temporary folder and the application
    // go away.
    app::screens().reset();
    app::resetSession();
    db::Database::closeAll();
    // ok &= lets every picture be attempted; the exit code is 1 if any of them failed.
    return ok ? 0 : 1;
}
