// The screens against a large database: 10,000 buildings in Main (30,001
// logical tables), the last with 250 tenants. Each figure is the median of
// repeated runs through the real screens, offscreen, on a working copy of
// the file. Budgets: the file under 20 MB; its first open under 50 ms; the
// building screen loads in under 50 ms (its list click is held to the
// same), each data screen in under 10 ms, and adding building 10,001 (Apply,
// the screen's reload not counted: that is the building screen's load)
// takes under 10 ms; the same first load with nothing read yet (no
// connection open, Main not in memory) under 50 ms. The upgrade of the same
// file in the earlier layout, timed once, under 5 s.
//   bench_database [BUILDINGS]
#include "app/appfolder.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "db/database.h"
#include "db/schema.h"
#include "support/benchtable.h"
#include "support/earlierlayout.h"
#include "support/largedatabase.h"
#include "support/screentimings.h"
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

    // The same file as the release before laid it out, upgraded on its first open.
    const QString earlier = folder.filePath(QStringLiteral("earlier.mdb"));
    if (!QFile::copy(bench::earlierLayoutDatabase(buildings), earlier))
        qFatal("cannot copy the earlier layout");
    bench::row(QStringLiteral("file size, %1 SQL tables (earlier layout)").arg(tables),
               QStringLiteral("%1 MB").arg(QFileInfo(earlier).size() / 1e6, 0, 'f', 1), QString(), std::nullopt);
    const double upgrade = bench::millisecondsOf([&] { db::Database::open(earlier)->tableCount(); });
    if (db::Database::open(earlier)->tableCount() != int(db::schemaTables().size()) + 3 * buildings + 1)
        qFatal("the upgrade lost tables");
    within &= bench::timeRow(QStringLiteral("upgrade of the earlier layout, copy and checks included"), upgrade, 5000);
    bench::row(QStringLiteral("file size after the upgrade"),
               QStringLiteral("%1 MB").arg(QFileInfo(earlier).size() / 1e6, 0, 'f', 1), QString(), std::nullopt);
    db::Database::closeAll();
    return within ? 0 : 1;
}
