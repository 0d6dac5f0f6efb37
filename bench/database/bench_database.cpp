// The screens against a large database: 10,000 buildings in Main (30,001
// logical tables), the last with 250 tenants. Each figure is the median of
// repeated runs through the real screens, offscreen, on a working copy of
// the file. Budgets: the file under 20 MB; its first open under 50 ms; the
// building screen loads in under 50 ms (its list click is held to the
// same), each data screen in under 10 ms, and adding building 10,001 (Apply,
// the screen's reload not counted: that is the building screen's load)
// takes under 10 ms; the same first load with nothing read yet (no
// connection open, Main not in memory) under 50 ms. The upgrade of the same
// file in the earlier layout under 5 s, the best of two runs, and the same
// with its progress watched within 1.02 × of that.
//   bench_database [BUILDINGS]
#include "app/appfolder.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "db/database.h"
#include "db/schema.h"
#include "db/upgrade.h"
#include "support/benchtable.h"
#include "support/earlierlayout.h"
#include "support/largedatabase.h"
#include "support/screentimings.h"
#include "support/watching.h"
#include "ui/scriptedseam.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int buildings = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const QString kept = bench::largeDatabase(buildings);
    const QString tables = QLocale(QLocale::English).toString(3 * buildings + 1);
    const double megabytes = QFileInfo(kept).size() / 1e6;
    bool within = bench::row(QStringLiteral("file size, %1 logical tables").arg(tables),
                             QStringLiteral("%1 MB").arg(megabytes, 0, 'f', 1), QStringLiteral("< 20 MB"),
                             megabytes / 20);

    QTemporaryDir folder;
    const QString path = folder.filePath(app::kDefaultDatabaseName);
    if (!QFile::copy(kept, path))
        qFatal("cannot copy the database");
    ui::ScriptedSeam seam;
    app::setAppFolder(folder.path());
    app::session().DatabasePath = path;

    const double firstOpen = bench::millisecondsOf([&] { db::Database::open(path)->tableCount(); });
    within &= bench::timeRow(QStringLiteral("first open of the file"), firstOpen, 50);

    within &= bench::timeRow(QStringLiteral("building screen load"), bench::medianLoad(app::ScreenId::BldgSelect), 50);
    within &= bench::timeRow(QStringLiteral("building screen first load, nothing read yet"),
                             bench::medianColdLoad(app::ScreenId::BldgSelect), 50);
    within &= bench::timeRow(QStringLiteral("building list click"), bench::medianListClick(), 50);

    app::session().BuildingName = bench::buildingName(buildings);
    app::session().UnitCount = 250;
    within &= bench::timeRow(QStringLiteral("tenant list load, 250 tenants"), bench::medianLoad(app::ScreenId::TenantList), 10);
    within &= bench::timeRow(QStringLiteral("settings screen load"), bench::medianLoad(app::ScreenId::Settings), 10);
    within &= bench::timeRow(QStringLiteral("special codes screen load"), bench::medianLoad(app::ScreenId::SpecialCodes), 10);
    within &= bench::timeRow(QStringLiteral("adding building %1").arg(QLocale(QLocale::English).toString(buildings + 1)),
                             bench::medianAdd(buildings), 10);

    if (!seam.messages.isEmpty()) {
        bench::detail() << "a screen said: " << seam.messages.first().text << "\n";
        within = false;
    }
    app::screens().reset();
    app::resetSession();
    db::Database::closeAll();

    // The same file as the release before laid it out, upgraded on its first
    // open: told of nothing and watched, twice each; the best
    // of each counts (a busy machine only slows).
    const QString earlierKept = bench::earlierLayoutDatabase(buildings);
    bench::row(QStringLiteral("file size, %1 SQL tables (earlier layout)").arg(tables),
               QStringLiteral("%1 MB").arg(QFileInfo(earlierKept).size() / 1e6, 0, 'f', 1), QString(), std::nullopt);
    double unwatched = 1e18;
    double watched = 1e18;
    qint64 steps = 0;
    double watcherMs = 0; // the most any watched run spent in its watcher
    double upgradedMegabytes = 0;
    for (int run = 0; run < 4; ++run) {
        const bool watching = run == 1 || run == 2; // ABBA: a machine slowing down or speeding up favours neither
        const QString earlier = folder.filePath(QStringLiteral("earlier-%1.mdb").arg(run));
        if (!QFile::copy(earlierKept, earlier))
            qFatal("cannot copy the earlier layout");
        bench::Watching watcher;
        db::setUpgradeProgress(watching ? watcher.progress() : ui::Progress());
        const double ms = bench::millisecondsOf([&] { db::Database::open(earlier)->tableCount(); });
        db::setUpgradeProgress({});
        if (db::Database::open(earlier)->tableCount() != int(db::schemaTables().size()) + 3 * buildings + 1)
            qFatal("the upgrade lost tables");
        if (watching) {
            watched = std::min(watched, ms);
            steps = *watcher.steps;
            watcherMs = std::max(watcherMs, watcher.milliseconds());
        } else {
            unwatched = std::min(unwatched, ms);
        }
        upgradedMegabytes = QFileInfo(earlier).size() / 1e6;
        db::Database::closeAll();
        QFile::remove(earlier);
        QFile::remove(earlier + db::kBeforeUpgradeSuffix);
    }
    within &= bench::timeRow(QStringLiteral("upgrade of the earlier layout, copy and checks included"), unwatched, 5000);
    within &= bench::progressRow(QStringLiteral("upgrade of the earlier layout"), watched, unwatched, steps, watcherMs);
    bench::row(QStringLiteral("file size after the upgrade"), QStringLiteral("%1 MB").arg(upgradedMegabytes, 0, 'f', 1),
               QString(), std::nullopt);
    return within ? 0 : 1;
}
