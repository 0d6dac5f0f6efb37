// The building screen's load against a large database: N buildings in Main
// (3N + 1 tables), the first open of the file, and the loads after it.
// Budget: the building screen loads in under 100 ms with 10,000 buildings.
//   bench_database [BUILDINGS] [FOLDER]
#include "app/appfolder.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "buildings/buildingstore.h"
#include "buildings/frmbldgselect.h"
#include "db/buildingtables.h"
#include "ui/scriptedseam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

// Made once per size and kept: creating 30,001 tables takes a while.
void makeDatabase(const QString &path, int buildings)
{
    if (QFileInfo::exists(path))
        return;
    QElapsedTimer clock;
    clock.start();
    db::createBuildingDatabase(path + ".part");
    {
        auto database = db::Database::open(path + ".part");
        auto rows = database->openRecordset(db::kMainTable);
        db::Transaction transaction(*database);
        for (int i = 1; i <= buildings; ++i) {
            const buildings::BuildingFields fields{QStringLiteral("Building %1").arg(i), "1 Main St", "555-0100",
                                                   "20", "Pat", "555-0199"};
            buildings::addBuilding(*database, *rows, fields);
        }
        transaction.commit();
    }
    db::Database::closeAll();
    QFile::rename(path + ".part", path);
    out << "made " << buildings << " buildings in " << clock.elapsed() << " ms\n";
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int buildings = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const QString folder = argc > 2 ? QString(argv[2]) : QDir::tempPath() + "/tarvix-bench";
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("bench-%1.mdb").arg(buildings));
    makeDatabase(path, buildings);

    ui::ScriptedSeam seam;
    app::setAppFolder(folder);
    app::session().DatabasePath = path;
    app::screens().registerScreen(app::ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });

    auto loadOnce = [] {
        QElapsedTimer clock;
        clock.start();
        app::screens().show(app::ScreenId::BldgSelect);
        const double ms = clock.nsecsElapsed() / 1e6;
        app::screens().reset();
        app::screens().registerScreen(app::ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
        return ms;
    };
    const double first = loadOnce(); // opens the file: the engine reads the whole schema once
    std::vector<double> later;
    for (int i = 0; i < 20; ++i)
        later.push_back(loadOnce());
    if (!seam.messages.isEmpty()) {
        out << "the load failed: " << seam.messages.first().text << "\n";
        return 1;
    }
    app::resetSession();
    db::Database::closeAll();
    const double typical = median(later);
    out << "buildings " << buildings << ", tables " << 3 * buildings + 1 << "\n"
        << "first load (opens the file)  " << first << " ms\n"
        << "building screen load, median " << typical << " ms (budget 100 ms): "
        << (typical < 100 ? "within" : "OVER") << "\n";
    return typical < 100 ? 0 : 1;
}
