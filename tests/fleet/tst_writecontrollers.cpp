// The Write to Many window against a simulated fleet on loopback, with real
// widgets and real input: one value set in the chosen buildings, the
// confirmation of what each is sent, rows as results come, the database
// changed only where the controller acknowledged, the history of every
// write, and Retry the failed ones reaching only those.
#include "db/buildingtables.h"
#include "db/database.h"
#include "db/tablewalk.h"
#include "fleet/frmcheckcontrollers.h"
#include "fleet/frmwritecontrollers.h"
#include "history/historystore.h"
#include "link/networkstore.h"
#include "sim/fleet.h"
#include "sim/simulator.h"
#include "specialcodes/specialcodesstore.h"
#include "support/appfixture.h"
#include "fleetwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::AppFixture;

namespace {

// Drives the Write to Many window through its real widgets against simulated controllers on
// loopback, then checks the outcome from outside: each simulated controller's memory file and
// command log, the building tables in the database, and the programming history. init gives each
// test a fresh application fixture and database; cleanup deletes any fleet windows first, then
// resets the fleet, then the fixture. startFleet builds simulators from command-line style flags,
// setWay points a building at a "host:port", and storedCodes reads back what the database holds,
// so each scenario sets up buildings, clicks through the window and compares both sides. kStored
// is the codes every building starts with, so a building the write must leave alone still compares
// equal to it afterwards.
const specialcodes::Codes kStored{"123456", "2345", "", "", "", ""};

// Reads a whole file, or gives an empty array when it cannot be opened, so a missing memory file
// reads as no content instead of failing the test.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The special codes a controller's memory file holds, as its memory keeps
// them (a code filled to six with "0"); none when there is no such file.
QStringList codesInFile(const QString &path)
{
    // An empty or unparsable file gives a null document, whose "specialCodes" lookup is undefined
    // and converts to an empty array, so the list comes back empty.
    QStringList codes;
    for (const QJsonValue &code : QJsonDocument::fromJson(fileBytes(path))["specialCodes"].toArray())
        codes << code.toString();
    return codes;
}

// What a written controller's file should hold after Master Entry Code is set to 654321 over
// kStored: the new first code, the stored second code filled to six (2345 becomes 234500), and the
// four empty codes as six zeros each.
const QStringList kWrittenCodes{"654321", "234500", "000000", "000000", "000000", "000000"};

} // namespace

// Each private slot is one scenario; fx and fleet are rebuilt per test by init and cleanup, while
// a second fleet started inside a test lives in a local and ends with it.
class WriteControllersTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<sim::Fleet> fleet;

    // Prepends the program name, controller count and state directory to the test's flags, parses
    // them as the simulator's command line would, and stops the whole run with qFatal on a parse
    // or start error instead of returning a half-started fleet.
    std::unique_ptr<sim::Fleet> startFleet(const QStringList &flags, int size, const QString &stateDir)
    {
        const sim::FleetArguments parsed = sim::takeFleetArguments(
            QStringList{"tarvix-sim", "--controllers", QString::number(size), "--state-dir", stateDir} + flags);
        if (!parsed.error.isEmpty())
            qFatal("%s", qPrintable(parsed.error));
        auto started = std::make_unique<sim::Fleet>();
        QString error;
        if (!started->start(parsed, &error))
            qFatal("%s", qPrintable(error));
        return started;
    }

    // Stores a building's network address from "host:port"; the address must hold a colon with a
    // port after it. The third field of the saved address is passed as false.
    void setWay(const QString &building, const QString &address)
    {
        auto database = db::Database::open(app::session().DatabasePath);
        const QStringList hostPort = address.split(':');
        comm::saveNetworkAddress(*database, building, {hostPort[0], quint16(hostPort[1].toUInt()), false});
    }

    // Opens the building's special codes table afresh on each call, so the check sees what is
    // committed in the database file at that moment.
    specialcodes::Codes storedCodes(const QString &building)
    {
        return specialcodes::loadCodes(
            *db::openBuildingData(app::session().DatabasePath, db::specialCodesTableName(building)).recordset);
    }

    // Answers the confirmation with Write, keeping the lines it listed.
    void confirmWith(QStringList *listed)
    {
        // Cleared first, so a second confirmation in the same test holds only its own plan lines.
        listed->clear();
        // Queued with zero delay: the click on Write that follows does not return while the modal
        // confirmation is up, and this timer runs inside that dialog's event loop to read the plan
        // and press Write.
        QTimer::singleShot(0, this, [listed] {
            QWidget *dialog = QApplication::activeModalWidget();
            // On failure QVERIFY returns from the lambda only; the test is marked failed and the
            // plan is not read or answered.
            QVERIFY(dialog);
            auto *plan = dialog->findChild<QListWidget *>("lstPlan");
            for (int i = 0; i < plan->count(); ++i)
                *listed << plan->item(i)->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>("cmdGo"), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    // A fresh fixture and database per test, so buildings, addresses and history never carry over
    // between scenarios.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
    }
    void cleanup()
    {
        // Windows are deleted before the fleet is reset, and the fleet before the fixture that
        // holds the database.
        if (auto *w = topWindow<fleet::frmWriteControllers>())
            delete w;
        if (auto *w = topWindow<fleet::frmCheckControllers>())
            delete w;
        fleet.reset();
        fx.reset();
    }

    void oneValueGoesOnlyWhereAcknowledgedAndRetryReachesOnlyTheFailed()
    {
        QTemporaryDir states;
        // Three simulated controllers on free TCP ports; the controller at index 2, which becomes
        // B2, is started with --silent, so it never answers.
        fleet = startFleet({"--tcp", "0", "--fault", "2:--silent"}, 3, states.path());
        // B3's device server is down: nothing listens at its address.
        QTcpServer reserve;
        // Listening on any port and closing at once yields a local port just handed out with
        // nothing behind it, so a connection to B3 is refused.
        QVERIFY(reserve.listen(QHostAddress::LocalHost));
        const quint16 downPort = reserve.serverPort();
        reserve.close();
        // Four addresses: the fleet's three, then the dead port for B3; B4 gets none.
        const QStringList addresses = fleet->addresses() << QStringLiteral("127.0.0.1:%1").arg(downPort);
        // Five buildings, each storing kStored, so any building the write must not touch can later
        // be compared whole.
        for (int i = 0; i < 5; ++i) {
            const QString b = QStringLiteral("B%1").arg(i);
            fx->addBuilding(b, "2");
            db::OpenedTable codes = db::openBuildingData(app::session().DatabasePath, db::specialCodesTableName(b));
            specialcodes::storeCodes(*codes.database, *codes.recordset, kStored);
            if (i < 4) // B4 has no way set
                setWay(b, addresses[i]);
        }

        fleet::frmWriteControllers::open();
        auto *w = topWindow<fleet::frmWriteControllers>();
        QVERIFY(w);
        auto *buildings = w->findChild<QTableWidget *>("lstBuildings");
        QCOMPARE(buildings->rowCount(), 5);
        QCOMPARE(buildings->item(4, 0)->text(), QStringLiteral("B4"));
        // A building with no address is listed but cannot be ticked, so Tick All ticks only the
        // four rows above it.
        QVERIFY(!(buildings->item(4, 0)->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(buildings->item(4, 1)->text(), QStringLiteral("no way set: cannot be written"));
        QTest::mouseClick(w->findChild<QPushButton *>("cmdTickAll"), Qt::LeftButton);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(buildings->item(row, 0)->checkState(), Qt::Checked);

        // Changes only is the tenant list's alone.
        auto *dataSet = w->findChild<QComboBox *>("cboDataSet");
        auto *changesOnly = w->findChild<QRadioButton *>("optChangesOnly");
        QVERIFY(!changesOnly->isEnabled());
        dataSet->setCurrentIndex(dataSet->findData(history::kTenants));
        QVERIFY(changesOnly->isEnabled());
        // Setting one value is not offered while the tenant list is chosen.
        QVERIFY(!w->findChild<QCheckBox *>("chkSetOne")->isEnabled());
        dataSet->setCurrentIndex(dataSet->findData(history::kCodes));
        QVERIFY(!changesOnly->isEnabled());

        // With the codes data set chosen again, set-one is available and Master Entry Code becomes
        // the field to set.
        QTest::mouseClick(w->findChild<QCheckBox *>("chkSetOne"), Qt::LeftButton);
        auto *field = w->findChild<QComboBox *>("cboField");
        field->setCurrentIndex(field->findText("Master Entry Code"));
        // The box takes keys as the Special Codes screen's does: the letter is refused.
        QTest::keyClicks(w->findChild<QLineEdit *>("txtValue"), "65x4321");
        QCOMPARE(w->findChild<QLineEdit *>("txtValue")->text(), QStringLiteral("654321"));
        // The refusal's message is captured by the fixture's seam rather than shown in a real box.
        QCOMPARE(fx->seam.lastText(), QStringLiteral("This digit must be a number from 0 - 9"));

        QStringList listed;
        // Armed before the click, since the click stays inside the modal confirmation until it is
        // answered.
        confirmWith(&listed);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdWrite"), Qt::LeftButton);
        // The plan names every ticked building with its one value, the two that will fail
        // included; B4 is absent because it could not be ticked.
        QCOMPARE(listed, QStringList({"B0: Master Entry Code = 654321", "B1: Master Entry Code = 654321",
                                      "B2: Master Entry Code = 654321", "B3: Master Entry Code = 654321"}));
        auto *results = w->findChild<QTableWidget *>("lstResults");
        auto *retry = w->findChild<QPushButton *>("cmdRetry");
        // Retry turning enabled marks the end of a run that left failures; the long bound leaves
        // room for the silent controller's wait.
        QTRY_VERIFY_WITH_TIMEOUT(retry->isEnabled(), 30000);
        QCOMPARE(results->rowCount(), 4);
        // Two of the four attempted are counted written; the untickable B4 is not part of the
        // count.
        QCOMPARE(w->findChild<QLabel *>("lblProgress")->text(), QStringLiteral("2 of 4 buildings written"));
        QCOMPARE(cell(results, "B0", 1), QStringLiteral("written"));
        QCOMPARE(cell(results, "B1", 1), QStringLiteral("written"));
        // A controller that never answers and a refused connection both read as not reachable.
        QCOMPARE(cell(results, "B2", 1), QStringLiteral("not reachable"));
        QCOMPARE(cell(results, "B3", 1), QStringLiteral("not reachable"));

        // From outside: the controllers' memory files, and the database.
        for (int i : {0, 1}) {
            QCOMPARE(codesInFile(states.filePath(QStringLiteral("controller-%1.json").arg(i))), kWrittenCodes);
            QVERIFY(fleet->controller(i).commands().endsWith("BY"));
            QCOMPARE(storedCodes(QStringLiteral("B%1").arg(i))[0], QStringLiteral("654321"));
            QCOMPARE(storedCodes(QStringLiteral("B%1").arg(i))[1], QStringLiteral("2345"));
        }
        // B2 never took the value, neither in its memory file nor in the simulator's live memory.
        QVERIFY(!codesInFile(states.filePath("controller-2.json")).contains("654321"));
        QVERIFY(fleet->controller(2).memory().specialCodes[0] != QByteArray("654321"));
        // The silent, the refused and the unwritable building keep every stored code in the
        // database.
        for (const QString b : {"B2", "B3", "B4"})
            QCOMPARE(storedCodes(b), kStored);
        {
            auto database = db::Database::open(app::session().DatabasePath);
            history::HistoryStore store(*database);
            // Each written building has exactly one history entry, a verified write.
            for (const QString b : {"B0", "B1"}) {
                const QList<history::Entry> entries = store.entries(b).entries;
                QCOMPARE(entries.size(), 1);
                QCOMPARE(entries[0].direction, history::Direction::Write);
                QCOMPARE(entries[0].result, history::Result::Verified);
            }
            // B4 was never attempted, so it has no entry at all.
            QCOMPARE(store.entries("B4").entries.size(), 0);
        }

        // B3's device server comes up at an address put right meanwhile; Retry reaches B2 and B3 only.
        QTemporaryDir laterStates;
        // A separate one-controller fleet serves B3's new address, with its own state directory,
        // so its memory file is checked apart from the first fleet's.
        auto later = startFleet({"--tcp", "0"}, 1, laterStates.path());
        setWay("B3", later->addresses()[0]);
        // Commands B0 and B1 have received so far; the same total after Retry shows neither was
        // contacted again.
        const qsizetype sentBefore = fleet->controller(0).commands().size() + fleet->controller(1).commands().size();
        QTest::mouseClick(retry, Qt::LeftButton);
        // Write turning enabled again marks the end of the retry run.
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QPushButton *>("cmdWrite")->isEnabled(), 30000);
        QCOMPARE(results->rowCount(), 4); // the same rows, brought up to date
        QCOMPARE(cell(results, "B3", 1), QStringLiteral("written"));
        QCOMPARE(cell(results, "B2", 1), QStringLiteral("not reachable"));
        QCOMPARE(cell(results, "B0", 1), QStringLiteral("written"));
        // The written buildings received no further commands.
        QCOMPARE(fleet->controller(0).commands().size() + fleet->controller(1).commands().size(), sentBefore);
        QCOMPARE(codesInFile(laterStates.filePath("controller-0.json")), kWrittenCodes);
        QCOMPARE(storedCodes("B3")[0], QStringLiteral("654321"));
        QCOMPARE(storedCodes("B2"), kStored);
        // B2 still fails, so Retry stays enabled for another attempt.
        QVERIFY(retry->isEnabled()); // B2 is still silent
    }

    // The whole plan is checked before any connection: one building whose tenant list has not been
    // started refuses the write for every building.
    void nothingGoesOutWhileAnyBuildingWouldBeRefused()
    {
        QTemporaryDir states;
        fleet = startFleet({"--tcp", "0"}, 2, states.path());
        for (int i = 0; i < 2; ++i) {
            fx->addBuilding(QStringLiteral("B%1").arg(i), "2");
            setWay(QStringLiteral("B%1").arg(i), fleet->addresses()[i]);
        }
        fx->setTenants("B0", {{"1", "Ann", "1A", "5550100", "1203"}}); // B1's list is not started
        fleet::frmWriteControllers::open();
        auto *w = topWindow<fleet::frmWriteControllers>();
        auto *buildings = w->findChild<QTableWidget *>("lstBuildings");
        for (int row = 0; row < 2; ++row)
            buildings->item(row, 0)->setCheckState(Qt::Checked);
        auto *dataSet = w->findChild<QComboBox *>("cboDataSet");
        dataSet->setCurrentIndex(dataSet->findData(history::kTenants));
        QTest::mouseClick(w->findChild<QPushButton *>("cmdWrite"), Qt::LeftButton);
        // The message names the refusing building, no result rows appear, and neither controller
        // logged a single command.
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Nothing was sent:\nThe tenant list of \"B1\" has not been started"));
        QCOMPARE(w->findChild<QTableWidget *>("lstResults")->rowCount(), 0);
        for (int i = 0; i < 2; ++i)
            QVERIFY(fleet->controller(i).commands().isEmpty());
    }

    // Cancel lets the write in flight end its exchange and its session; the
    // buildings not begun are sent nothing, and Retry writes them. A changes-
    // only write then plans from what each controller's history knows.
    // Twenty controllers, five with a fault of their own: a row says
    // "written" only where the controller's memory holds the value, and the
    // database takes it only for those rows.
    void aMixedFleetIsWrittenOnlyWhereTheControllerTookIt()
    {
        QTemporaryDir states;
        // Faulty from 15 on: the line dropped after the greeting, no answer at
        // all, garbage to every read, noise before every reply, the write
        // itself unanswered.
        const QStringList faults{"--hangup-after 1", "--silent", "--wrong-reply OK\\r --wrong-reply-all", "--noise",
                                 "--fail-after 1"};
        QStringList flags{"--tcp", "0", "--latency", "1"};
        // Each fault is passed as "index:flags", so controllers 15 to 19 get one fault each in the
        // listed order and 0 to 14 run clean; the first becomes "15:--hangup-after 1".
        for (int i = 0; i < faults.size(); ++i)
            flags << "--fault" << QStringLiteral("%1:%2").arg(15 + i).arg(faults[i]);
        fleet = startFleet(flags, 20, states.path());
        for (int i = 0; i < 20; ++i) {
            const QString b = QStringLiteral("B%1").arg(i);
            fx->addBuilding(b, "2");
            db::OpenedTable codes = db::openBuildingData(app::session().DatabasePath, db::specialCodesTableName(b));
            specialcodes::storeCodes(*codes.database, *codes.recordset, kStored);
            setWay(b, fleet->addresses()[i]);
        }

        fleet::frmWriteControllers::open();
        auto *w = topWindow<fleet::frmWriteControllers>();
        QVERIFY(w);
        // Eight at once, so several of the twenty sessions run side by side.
        w->findChild<QSpinBox *>("spnParallel")->setValue(8);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdTickAll"), Qt::LeftButton);
        auto *dataSet = w->findChild<QComboBox *>("cboDataSet");
        dataSet->setCurrentIndex(dataSet->findData(history::kCodes));
        QTest::mouseClick(w->findChild<QCheckBox *>("chkSetOne"), Qt::LeftButton);
        auto *field = w->findChild<QComboBox *>("cboField");
        field->setCurrentIndex(field->findText("Master Entry Code"));
        QTest::keyClicks(w->findChild<QLineEdit *>("txtValue"), "654321");
        QStringList listed;
        confirmWith(&listed);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdWrite"), Qt::LeftButton);
        // All twenty are planned, the faulty ones included.
        QCOMPARE(listed.size(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QPushButton *>("cmdRetry")->isEnabled(), 60000);

        auto *results = w->findChild<QTableWidget *>("lstResults");
        QCOMPARE(results->rowCount(), 20);
        int written = 0;
        for (int i = 0; i < 20; ++i) {
            const QString b = QStringLiteral("B%1").arg(i);
            const QString result = cell(results, b, 1);
            const QStringList memory = codesInFile(states.filePath(QStringLiteral("controller-%1.json").arg(i)));
            // The clean fifteen must be written and controllers 15, 16, 18 and 19 must not; 17,
            // with wrong replies, may go either way, but whichever way any row goes, the memory
            // file and the database must agree with it.
            if (i < 15)
                QCOMPARE(result, QStringLiteral("written"));
            if (i == 15 || i == 16 || i == 18 || i == 19)
                QVERIFY2(result != QStringLiteral("written"), qPrintable(b));
            if (result == QStringLiteral("written")) {
                ++written;
                QCOMPARE(memory, kWrittenCodes);
                QCOMPARE(storedCodes(b)[0], QStringLiteral("654321"));
            } else {
                QCOMPARE(storedCodes(b), kStored);
            }
        }
        // The label counts exactly the rows that read written.
        QCOMPARE(w->findChild<QLabel *>("lblProgress")->text(),
                 QStringLiteral("%1 of 20 buildings written").arg(written));
    }

    void cancelEndsTheSessionInFlightAndRetryWritesTheRest()
    {
        QTemporaryDir states;
        // One controller per building with a long per-exchange latency, so a cancel can land while
        // B0 is still mid-list.
        fleet = startFleet({"--tcp", "0", "--latency", "200"}, 3, states.path());
        QList<QStringList> rows;
        // Six tenant rows shared by all three buildings: id, name, unit, phone and a last field
        // per row.
        for (int t = 1; t <= 6; ++t)
            rows << QStringList{QString::number(t), QStringLiteral("Tenant %1").arg(t), QStringLiteral("%1A").arg(t),
                                QStringLiteral("555010%1").arg(t), QStringLiteral("%1203").arg(t)};
        for (int i = 0; i < 3; ++i) {
            fx->addBuilding(QStringLiteral("B%1").arg(i), "10");
            fx->setTenants(QStringLiteral("B%1").arg(i), rows);
            setWay(QStringLiteral("B%1").arg(i), fleet->addresses()[i]);
        }
        fleet::frmWriteControllers::open();
        auto *w = topWindow<fleet::frmWriteControllers>();
        // One session at a time, so while B0 is in flight B1 and B2 have not begun.
        w->findChild<QSpinBox *>("spnParallel")->setValue(1);
        auto *dataSet = w->findChild<QComboBox *>("cboDataSet");
        dataSet->setCurrentIndex(dataSet->findData(history::kTenants));
        QTest::mouseClick(w->findChild<QPushButton *>("cmdTickAll"), Qt::LeftButton);
        QStringList listed;
        confirmWith(&listed);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdWrite"), Qt::LeftButton);
        QCOMPARE(listed, QStringList({"B0: the whole tenant list (6 records)", "B1: the whole tenant list (6 records)",
                                      "B2: the whole tenant list (6 records)"}));
        // Waits until B0 has had at least three commands, so the cancel comes after the greeting
        // and some records but, at this latency, before the list ends.
        QTRY_VERIFY_WITH_TIMEOUT(fleet->controller(0).commands().size() >= 3, 20000);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        auto *write = w->findChild<QPushButton *>("cmdWrite");
        QTRY_VERIFY_WITH_TIMEOUT(write->isEnabled(), 20000);

        auto *results = w->findChild<QTableWidget *>("lstResults");
        QCOMPARE(results->rowCount(), 3);
        QCOMPARE(cell(results, "B0", 1), QStringLiteral("cancelled"));
        QVERIFY(fleet->controller(0).commands().endsWith("BY"));
        QVERIFY(fleet->controller(0).commands().size() < 8); // HI, six records, BY: it stopped short
        for (const QString b : {"B1", "B2"}) {
            QCOMPARE(cell(results, b, 1), QStringLiteral("cancelled"));
            // Column 3 carries the detail that tells a building never begun from one stopped
            // mid-session.
            QCOMPARE(cell(results, b, 3), QStringLiteral("not begun: nothing was sent"));
        }
        QVERIFY(fleet->controller(1).commands().isEmpty() && fleet->controller(2).commands().isEmpty());
        QCOMPARE(w->findChild<QLabel *>("lblProgress")->text(), QStringLiteral("0 of 3 buildings written"));
        {
            auto database = db::Database::open(app::session().DatabasePath);
            history::HistoryStore store(*database);
            // The cancelled session is recorded once, as cancelled; a building never begun leaves
            // no entry.
            const QList<history::Entry> b0 = store.entries("B0").entries;
            QCOMPARE(b0.size(), 1);
            QCOMPARE(b0[0].result, history::Result::Cancelled);
            QCOMPARE(store.entries("B1").entries.size(), 0); // nothing was sent, nothing is recorded
        }

        // Three at once for the retry, which rewrites B0 too, since its cancelled row counts as
        // not written.
        w->findChild<QSpinBox *>("spnParallel")->setValue(3);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdRetry"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(write->isEnabled(), 20000);
        for (const QString b : {"B0", "B1", "B2"})
            QCOMPARE(cell(results, b, 1), QStringLiteral("written"));
        // With nothing left failed, Retry is disabled.
        QVERIFY(!w->findChild<QPushButton *>("cmdRetry")->isEnabled());

        // B1's fourth tenant changes in the database: changes only sends that one record to B1 alone.
        {
            // Steps to the fourth row of B1's tenant table and sets its fifth field (column 4) to
            // 9999, straight in the database.
            auto database = db::Database::open(app::session().DatabasePath);
            auto tenants = database->openRecordset("B1");
            tenants->moveFirst();
            for (int i = 0; i < 3; ++i)
                tenants->moveNext();
            tenants->edit();
            tenants->setValue(4, "9999");
            tenants->update();
        }
        const qsizetype b0Before = fleet->controller(0).commands().size();
        // Changes only plans from each controller's history: B0 and B2 were last fully written, so
        // nothing differs there.
        QTest::mouseClick(w->findChild<QRadioButton *>("optChangesOnly"), Qt::LeftButton);
        confirmWith(&listed);
        QTest::mouseClick(write, Qt::LeftButton);
        QCOMPARE(listed, QStringList({"B0: 0 changed tenant(s)", "B1: 1 changed tenant(s)", "B2: 0 changed tenant(s)"}));
        QTRY_VERIFY_WITH_TIMEOUT(write->isEnabled(), 20000);
        QCOMPARE(cell(results, "B1", 1), QStringLiteral("written"));
        // B0 still gets a session, but only the greeting and the goodbye.
        QCOMPARE(fleet->controller(0).commands().size() - b0Before, 2); // HI and BY: nothing changed there
        const QList<QByteArray> b1 = fleet->controller(1).commands();
        QCOMPARE(b1.last(), QByteArray("BY"));
        // The single record sent sits just before BY and carries the new value.
        QVERIFY(b1[b1.size() - 2].contains("9999"));
    }

    // The count at once is the program's setting: the next window, and the
    // next start (a fresh read of the application folder), begin with it.
    void theCountAtOnceOutlastsTheWindow()
    {
        fleet::frmWriteControllers::open();
        // Setting the spin box alone stores the value; deleting the window then shows it outlives
        // the window.
        topWindow<fleet::frmWriteControllers>()->findChild<QSpinBox *>("spnParallel")->setValue(7);
        delete topWindow<fleet::frmWriteControllers>();
        // The value is kept in the application folder's ini file under Parallel.
        QVERIFY(fileBytes(fx->path("tarvix.ini")).contains("Parallel=7"));
        fleet::frmCheckControllers::open();
        // The Check window reads the same setting, so both windows start with it.
        QCOMPARE(topWindow<fleet::frmCheckControllers>()->findChild<QSpinBox *>("spnParallel")->value(), 7);
        fleet::frmWriteControllers::open();
        QCOMPARE(topWindow<fleet::frmWriteControllers>()->findChild<QSpinBox *>("spnParallel")->value(), 7);
    }
};

// QTEST_MAIN builds the QApplication the widgets and timers need and runs every slot.
QTEST_MAIN(WriteControllersTest)
#include "tst_writecontrollers.moc"
