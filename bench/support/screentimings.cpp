/*
 * Times the program's screens, offscreen, through the screen registry. Each figure is the median
 * of repeated runs. startAfresh unloads and re-registers every screen, so a run sees a screen
 * shown for the first time. The building-screen timings then check what the screen did, such as
 * the session's building or the list's new entry. A failed check, a missing widget or a reload
 * that never comes ends the process with qFatal.
 */
#include "support/screentimings.h"
#include "db/database.h"
#include "support/largedatabase.h"
#include "app/sessionstate.h"
#include "program/allscreens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace bench {

namespace {

constexpr int kRuns = 20;

// Looked up again on each use, because a reload replaces the building screen and its widgets.
template <class T> T *child(const char *name)
{
    T *found = app::screens().find(app::ScreenId::BldgSelect)->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the building screen has no %s", name);
    return found;
}

} // namespace

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The upper middle for an even count: of 20 values, index 10, the eleventh smallest.
    return values[values.size() / 2];
}

double millisecondsOf(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return clock.nsecsElapsed() / 1e6;
}

void startAfresh()
{
    app::screens().reset();
    program::registerAllScreens();
}

bool settle(const std::function<bool()> &done)
{
    for (int turn = 0; turn < 100; ++turn) {
        // Objects released with deleteLater are deleted explicitly here, which processEvents alone
        // does not do.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (done())
            return true;
    }
    return false;
}

void settleReload(const app::Screen *before)
{
    if (!settle([before] {
            const app::Screen *now = app::screens().find(app::ScreenId::BldgSelect);
            return now && now != before;
        }))
        qFatal("the building screen did not reload");
}

double medianLoad(app::ScreenId id)
{
    std::vector<double> times;
    // 21 runs with the first dropped, so kRuns timings remain.
    for (int run = 0; run <= kRuns; ++run) {
        startAfresh();
        const double ms = millisecondsOf([id] { app::screens().show(id); });
        if (run > 0) // the first also pays for fonts and styles, once per run of the program
            times.push_back(ms);
    }
    return median(times);
}

double medianColdLoad(app::ScreenId id)
{
    std::vector<double> times;
    for (int run = 0; run <= kRuns; ++run) {
        startAfresh();
        // Both the session's database and every open connection are dropped before each run.
        app::session().ActiveDatabase.reset();
        db::Database::closeAll();
        const double ms = millisecondsOf([id] { app::screens().show(id); });
        if (run > 0) // the first also pays for fonts and styles, once per run of the program
            times.push_back(ms);
    }
    return median(times);
}

double medianListClick()
{
    startAfresh();
    app::screens().show(app::ScreenId::BldgSelect);
    auto *list = child<QListWidget>("lstLocation");
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // Alternating rows means every setCurrentRow is a change of row; with 10 rows, run 0 picks
        // row 9 and run 1 picks row 5.
        const int row = run % 2 == 0 ? list->count() - 1 : list->count() / 2;
        times.push_back(millisecondsOf([&] { list->setCurrentRow(row); }));
        if (app::session().BuildingName != list->item(row)->text())
            qFatal("the list click did not show its building");
    }
    return median(times);
}

double medianAdd(int buildings)
{
    startAfresh();
    app::screens().show(app::ScreenId::BldgSelect);
    std::vector<double> times;
    for (int run = 1; run <= 5; ++run) {
        // Recorded before Apply, so settleReload can tell the reloaded screen from this one.
        const app::Screen *before = app::screens().find(app::ScreenId::BldgSelect);
        child<QPushButton>("cmdAddLocation")->click();
        const QString name = buildingName(buildings + run);
        child<QLineEdit>("txtName")->setText(name);
        child<QLineEdit>("txtAddress")->setText(QStringLiteral("2 Main St"));
        child<QLineEdit>("txtPhone")->setText(QStringLiteral("555-0100"));
        child<QLineEdit>("txtUnits")->setText(QStringLiteral("20"));
        child<QLineEdit>("txtManager")->setText(QStringLiteral("Lee"));
        child<QLineEdit>("txtMgrPhone")->setText(QStringLiteral("555-0199"));
        times.push_back(millisecondsOf([&] { child<QPushButton>("cmdApply")->click(); }));
        settleReload(before);
        if (child<QListWidget>("lstLocation")->findItems(name, Qt::MatchExactly).isEmpty())
            qFatal("building %d was not added", buildings + run);
    }
    return median(times);
}

} // namespace bench
