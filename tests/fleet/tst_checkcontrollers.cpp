// The Check Controllers window against a simulated fleet on loopback, with
// real widgets and real input: rows as results come, the history of every
// read, and a Cancel that lets each session in flight end with "BY".
#include "db/database.h"
#include "fleet/fleetcheck.h"
#include "fleet/frmcheckcontrollers.h"
#include "history/historystore.h"
#include "link/networkstore.h"
#include "sim/fleet.h"
#include "sim/simulator.h"
#include "support/appfixture.h"
#include "fleetwindows.h"
#include "tenants/tenantline.h"
#include "db/tablewalk.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using testsupport::AppFixture;

// Each test starts from a fresh application folder and database made in init. startFleet adds the
// simulated controllers, and cleanup removes the window, the fleet and the fixture in that order.
class CheckControllersTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<sim::Fleet> fleet;

    // Starts `size` simulated controllers with any extra flags, then adds buildings B0 to
    // B(size-1). Each building is given the address the fleet reports for the controller of the
    // same index, so building Bi always reaches controller i.
    void startFleet(const QStringList &flags, int size)
    {
        const sim::FleetArguments parsed = sim::takeFleetArguments(
            QStringList{"tarvix-sim", "--tcp", "0", "--controllers", QString::number(size)} + flags);
        // A failing QVERIFY2 here returns from this helper only, with the test already marked
        // failed.
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        fleet = std::make_unique<sim::Fleet>();
        QString error;
        QVERIFY2(fleet->start(parsed, &error), qPrintable(error));
        auto database = db::Database::open(app::session().DatabasePath);
        for (int i = 0; i < size; ++i) {
            fx->addBuilding(QStringLiteral("B%1").arg(i), "2");
            const QStringList hostPort = fleet->addresses()[i].split(':');
            comm::saveNetworkAddress(*database, QStringLiteral("B%1").arg(i),
                                     {hostPort[0], quint16(hostPort[1].toUInt()), false});
        }
    }

    // Searches the top-level widgets, so this is null until open() has created the window.
    fleet::frmCheckControllers *window() { return topWindow<fleet::frmCheckControllers>(); }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
    }
    void cleanup()
    {
        // Deleting the window here keeps it from being found by window() in the next test.
        if (fleet::frmCheckControllers *w = window())
            delete w;
        fleet.reset();
        fx.reset();
    }

    void rowsComeAsResultsArriveAndEveryReadIsInTheHistory()
    {
        // Controller 0 has no fault, controller 1 gets --noise and controller 2 gets --silent. The
        // rows must then read "same", "not understood" and "not reachable".
        startFleet({"--fault", "1:--noise", "--fault", "2:--silent"}, 3);
        // B0's controller is given what the database holds, through the fleet's own write.
        fx->setTenants("B0", {{"1", "Ann", "1A", "5550100", "1203"}, {"2", "Bo", "1B", "5550101", "2203"}});
        {
            // This write goes straight through fleet::writeController on the test's own link, so
            // B0's controller holds exactly the two tenant records the database holds before the
            // window checks it.
            fleet::WriteJob job;
            job.building = "B0";
            const QStringList hostPort = fleet->addresses()[0].split(':');
            job.way.network = comm::NetworkAddress{hostPort[0], quint16(hostPort[1].toUInt()), false};
            job.dataSet = history::kTenants;
            job.tenantLines = tenants::tenantListLines(*db::openBuildingData(app::session().DatabasePath, "B0").recordset);
            job.records = {0, 1};
            comm::ControllerLink line;
            QCOMPARE(fleet::writeController(line, job).outcome, fleet::WriteOutcome::Verified);
        }

        fleet::frmCheckControllers::open();
        fleet::frmCheckControllers *w = window();
        QVERIFY(w);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdCheck"), Qt::LeftButton);
        auto *table = w->findChild<QTableWidget *>("lstResults");
        // Rows appear only as each building's check ends, so this waits up to 20 s for all three.
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 20000);
        QTRY_COMPARE(w->findChild<QLabel *>("lblProgress")->text(), QStringLiteral("3 of 3 buildings checked"));
        QCOMPARE(cell(table, "B0", 1), QStringLiteral("same"));
        QCOMPARE(cell(table, "B1", 1), QStringLiteral("not understood"));
        QCOMPARE(cell(table, "B2", 1), QStringLiteral("not reachable"));
        // Even after a full read, the fault-free session must close with "BY".
        QVERIFY(fleet->controller(0).commands().endsWith("BY"));

        auto database = db::Database::open(app::session().DatabasePath);
        const QList<history::Entry> entries = history::HistoryStore(*database).entries("B0").entries;
        QCOMPARE(entries.size(), 3); // the three reads (the write above is the test's own, unrecorded)
        for (const history::Entry &entry : entries) {
            QCOMPARE(entry.direction, history::Direction::Read);
            QCOMPARE(entry.result, history::Result::Complete);
        }
    }

    void cancelEndsEverySessionInFlight()
    {
        // With 300 ms of latency per reply, the first sessions are still running when Cancel is
        // clicked.
        startFleet({"--latency", "300"}, 6);
        fleet::frmCheckControllers::open();
        fleet::frmCheckControllers *w = window();
        // Two at once means only B0 and B1 begin, and the other four wait their turn.
        w->findChild<QSpinBox *>("spnParallel")->setValue(2);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdCheck"), Qt::LeftButton);
        // Two or more commands at controller 0 show its session is under way before Cancel.
        QTRY_VERIFY(fleet->controller(0).commands().size() >= 2);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        // The Check button is enabled again only once the run is over, including the sessions that
        // were cancelled.
        QTRY_COMPARE_WITH_TIMEOUT(w->findChild<QPushButton *>("cmdCheck")->isEnabled(), true, 20000);
        auto *table = w->findChild<QTableWidget *>("lstResults");
        QCOMPARE(table->rowCount(), 6); // the two in flight, and the others marked as never begun
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(cell(table, QStringLiteral("B%1").arg(i), 1), QStringLiteral("cancelled"));
            QVERIFY(fleet->controller(i).commands().endsWith("BY"));
        }
        for (int i = 2; i < 6; ++i) {
            QCOMPARE(cell(table, QStringLiteral("B%1").arg(i), 1), QStringLiteral("not checked"));
            // Buildings that never began must have sent their controllers no command at all.
            QVERIFY(fleet->controller(i).commands().isEmpty());
        }
    }
};

// QTEST_MAIN creates a QApplication, which the window's widgets need.
QTEST_MAIN(CheckControllersTest)
#include "tst_checkcontrollers.moc"
