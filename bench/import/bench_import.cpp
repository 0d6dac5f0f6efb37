// The Access import of a large building file: 1,000 buildings of 100 tenants,
// each with its settings and special codes tables, written by the test writer
// and imported into a new database as the program and tarvix-cli do it.
// Budget: under 5 s, and the same import with its progress watched within
// 1.02 × of that. The best of three runs counts (a busy machine only slows).
//   bench_import [BUILDINGS] [TENANTS]
#include "import/accessimport.h"
#include "import/mdbsource.h"
#include "jetwriter.h"
#include "support/benchtable.h"
#include "support/largedatabase.h"
#include "support/watching.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int kRuns = 3;
constexpr double kBudgetMs = 5000;

QList<jettest::Table> largeFile(int buildings, int tenants)
{
    const QStringList main{"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"};
    jettest::Table mainTable{"Main", main, {{"1", "Add Location", "hint", QVariant(), QVariant(), QVariant(), QVariant()}}};
    QList<jettest::Table> tables{mainTable};
    for (int b = 0; b < buildings; ++b) {
        const QString name = QStringLiteral("Building %1").arg(b + 1, 4, 10, QLatin1Char('0'));
        tables[0].rows << QVariantList{QString::number(b + 2), name, "1 Main St", "555-0100", QString::number(tenants),
                                       "Pat", "555-0199"};
        jettest::Table t{name, {"ID", "Name", "Unit Number", "Phone", "Access Code"}, {}};
        for (int i = 1; i <= tenants; ++i)
            t.rows << QVariantList{QString::number(i), QStringLiteral("Tenant %1").arg(i), QString::number(100 + i),
                                   QStringLiteral("555-%1").arg(1000 + i), QString::number(4000 + i)};
        jettest::Table s{"Settings:" + name, {"ID", "1", "2", "3", "4", "5"}, {}};
        for (int i = 1; i <= 11; ++i)
            s.rows << QVariantList{QString::number(i), "05", i <= 4 ? QVariant("000") : QVariant(),
                                   i <= 4 ? QVariant("000") : QVariant(), i <= 4 ? QVariant("000") : QVariant(),
                                   i <= 4 ? QVariant("000") : QVariant()};
        jettest::Table c{"SpecialCodes:" + name, {"ID", "1"}, {}};
        for (int i = 1; i <= 6; ++i)
            c.rows << QVariantList{QString::number(i), "-"};
        tables << t << s << c;
    }
    return tables;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int buildings = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int tenants = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    QTemporaryDir dir;
    // The Access file is kept between runs, like the large database.
    QDir().mkpath(bench::keptFolder());
    const QString source =
        QDir(bench::keptFolder()).filePath(QStringLiteral("access-%1x%2.mdb").arg(buildings).arg(tenants));
    if (!QFile::exists(source) && !jettest::writeJet4File(source, largeFile(buildings, tenants))) {
        bench::detail() << "cannot write " << source << Qt::endl;
        return 1;
    }
    bench::detail() << "Access file of " << buildings << " buildings, " << tenants << " tenants each: "
                    << QFile(source).size() / 1024 << " KB" << Qt::endl;

    // Told of nothing and watched, three times each.
    double best = 1e18;
    double watched = 1e18;
    qint64 steps = 0;
    double watcherMs = 0; // the most any watched run spent in its watcher
    for (int run = 0; run < 2 * kRuns; ++run) {
        const bool watching = run == 1 || run == 2 || run == 5; // ABBAAB: a drifting machine favours neither
        const QString target = dir.filePath(QStringLiteral("imported-%1.mdb").arg(run));
        accessimport::AccessImport import(source, target);
        bench::Watching watcher;
        if (watching)
            QObject::connect(&import, &accessimport::AccessImport::progress,
                             [progress = watcher.progress()](const QString &name, int done, int total) {
                                 progress(done, total, name);
                             });
        QElapsedTimer timer;
        timer.start();
        const accessimport::Outcome outcome = import.run();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (outcome.status != accessimport::Outcome::Imported) {
            bench::detail() << "import failed: " << outcome.message << Qt::endl;
            return 1;
        }
        bench::detail() << "run " << run + 1 << (watching ? ", watched" : "") << ": " << bench::milliseconds(ms)
                        << " (" << outcome.message << ", " << QFile(target).size() / 1024 << " KB)" << Qt::endl;
        if (watching) {
            watched = std::min(watched, ms);
            steps = *watcher.steps;
            watcherMs = std::max(watcherMs, watcher.milliseconds());
        } else {
            best = std::min(best, ms);
        }
        QFile::remove(target);
    }
    // The reading alone, in this process: what the import costs before the
    // database layer writes anything.
    QElapsedTimer reading;
    reading.start();
    const accessimport::MdbSource access(source);
    qint64 rows = 0;
    for (const QString &table : access.tables())
        rows += access.read(table).rows.size();
    const double readingMs = double(reading.nsecsElapsed()) / 1e6;
    bool within =
        bench::timeRow(QStringLiteral("Access import, %1 buildings of %2 tenants").arg(buildings).arg(tenants), best,
                       kBudgetMs);
    within &= bench::progressRow(QStringLiteral("Access import"), watched, best, steps, watcherMs);
    bench::row(QStringLiteral("of which reading the Access file (%1 rows)").arg(rows), bench::milliseconds(readingMs),
               QString(), std::nullopt);
    return within ? 0 : 1;
}
