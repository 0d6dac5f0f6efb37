// The transmission screen connected to the simulator on a pseudo-terminal:
// what the controller receives, what it answers, and what the screen says.
#include "db/buildingtables.h"
#include "db/recordset.h"
#include "history/historystore.h"
#include "tenants/tenantstore.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "link/frmcompare.h"
#include "link/frmconnect.h"
#include "link/timeouts.h"
#include "sim/simulator.h"
#include "support/appfixture.h"
#include "support/personinput.h"
#include "tenants/frmprogress.h"
#include "tenants/frmtenantlist.h"
#include "tenants/frmtransmittenants.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QFile>
#include <QTableWidget>
#include <QRadioButton>
#include <QTest>

using testsupport::AppFixture;
using testsupport::settle;

// Drives the real transmission screen through the screen registry against a simulated controller
// on a pseudo-terminal. Each test starts from the fresh fixture and three-tenant building that
// init builds, and then connects with its own simulator options. Outcomes are checked in three
// places: the commands the simulator logged, the message texts captured by the fixture's seam, and
// the database or history rows.
class TransmitScreenTest : public QObject {
    Q_OBJECT
private:
    // Recreated for every test in init. It supplies the database path, the building rows,
    // temporary file paths and the seam that records message texts and answers file dialogs.
    std::unique_ptr<AppFixture> fx;
    // Null until connectWith creates it. Tests reset it on purpose to make the line vanish while
    // the screen still uses it.
    std::unique_ptr<sim::Simulator> simulator;

    // Returns null once the screen is unloaded, which is why `!screen()` is used to check that the
    // screen has closed and QTRY_VERIFY waits on it.
    tenants::frmTransmitTenants *screen()
    {
        return app::screens().find<tenants::frmTransmitTenants>(app::ScreenId::TransmitTenants);
    }
    // Dereferences screen(), so callers must know the transmission screen is loaded.
    QListWidget *list() { return screen()->findChild<QListWidget *>("lstTenantList"); }
    // The settle after the click lets the transfer, its progress window and any message box run to
    // completion before the caller checks results.
    void click(const char *name)
    {
        screen()->findChild<QAbstractButton *>(name)->click();
        settle();
    }
    // Keeps the simulator's order of arrival, so the expected lists below are in wire order. It
    // needs a live simulator.
    QList<QByteArray> commandsStartingWith(const char *header)
    {
        QList<QByteArray> found;
        for (const QByteArray &command : simulator->commands())
            if (command.startsWith(header))
                found << command;
        return found;
    }

    // Connects as from the tenant list, which ends on the transmission screen.
    void connectWith(sim::Options options)
    {
        simulator = std::make_unique<sim::Simulator>(options);
        // Start gives the pseudo-terminal's device path, or an empty string if the simulator could
        // not open one.
        const QString device = simulator->start();
        QVERIFY(!device.isEmpty());
        // Comm port 1 is resolved through this variable, so CommPort 1 reaches the simulator's
        // pseudo-terminal rather than a real serial port.
        qputenv("TARVIX_COMM1", device.toUtf8());
        app::session().CommPort = 1;
        app::session().CurrentScreen = "TenantList";
        app::screens().show(app::ScreenId::Connect)->findChild<QPushButton *>("cmdConnect")->click();
        settle();
        QVERIFY(app::session().Connected);
        QVERIFY(screen());
    }

    QList<history::Entry> historyEntries()
    {
        // Entries come newest first: after a write and then a read, entry 0 is the read.
        return history::HistoryStore(*db::Database::open(app::session().DatabasePath)).entries("Oak Court").entries;
    }
    // The tenant at `location` given a new access code, as Apply stores it.
    void changeCode(const QString &location, const QString &code)
    {
        // Opens a separate connection and writes through the recordset. The database changes
        // behind the screen, which sees the edit only when it reloads from the database.
        auto database = db::Database::open(app::session().DatabasePath);
        auto rows = database->openRecordset("Oak Court");
        // Fails the helper if no tenant row has that location, before edit is called on an
        // unpositioned recordset.
        QVERIFY(tenants::moveToLocation(*rows, location));
        rows->edit();
        rows->setValue(tenants::TenantCode, code);
        rows->update();
    }
    // The controller's tenant records as the database's rows would be written.
    void controllerHoldsTheDatabase()
    {
        // For every tenant, rebuilds the write message that a full write would send now, and
        // checks it against the simulator's memory for that record index.
        auto database = db::Database::open(app::session().DatabasePath);
        auto rows = database->openRecordset("Oak Court");
        const QStringList lines = tenants::tenantListLines(*rows);
        for (int record = 0; record < lines.size(); ++record) {
            const QString message = tenants::tenantWriteMessage(record, lines[record]);
            // Skipping up to the first '+' drops "MW<n>+" whatever the record number's digit
            // count. What is left is the code field followed by the phone field, which is also the
            // order the simulator stores them in.
            const QByteArray payload = message.mid(message.indexOf('+') + 1).toLatin1();
            QCOMPARE(simulator->memory().tenants[record].code + simulator->memory().tenants[record].phone, payload);
        }
    }

private Q_SLOTS:
    // Scales every link timeout to a twentieth, so the cases with a silent or vanished controller
    // end quickly.
    void initTestCase() { comm::setTimeoutScaleForTests(0.05); }

    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        // A building of three units; init sets UnitCount to the same 3, and the screen later lists
        // three records.
        fx->addBuilding("Oak Court", "3");
        app::session().BuildingName = "Oak Court";
        app::session().UnitCount = 3;
        // Tenant fields in order are location, name, unit, phone and code. Bob holds only dash
        // placeholders, meaning no phone and no code.
        fx->setTenants("Oak Court", {{"1", "Ann", "1A", "555-0100", "1203"},
                                     {"2", "Bob", "1B", "--------", "------"},
                                     {"3", "Cy", "2A", "9,5551234", "123456"}});
        auto &registry = app::screens();
        // Factories only; the registry builds a screen when it is shown. The tenant list is
        // registered only by the test that goes back to it.
        registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
        registry.registerScreen(app::ScreenId::TransmitTenants, [] { return new tenants::frmTransmitTenants; });
        registry.registerScreen(app::ScreenId::Compare, [] { return new comm::frmCompare; });
        // The Writing and Reading progress windows are the same class and are told apart only by
        // their ids, which is how the tests find them.
        registry.registerScreen(app::ScreenId::Writing, [] {
            return new tenants::frmProgress(app::ScreenId::Writing, "Writing", "Writing");
        });
        registry.registerScreen(app::ScreenId::Reading, [] {
            return new tenants::frmProgress(app::ScreenId::Reading, "Reading", "Reading");
        });
    }
    void cleanup()
    {
        fx.reset();
        simulator.reset();
        qunsetenv("TARVIX_COMM1");
    }

    void writesEveryLineAndReadsThemBack()
    {
        // Default options: the simulator answers every command correctly.
        connectWith({});
        QCOMPARE(screen()->windowTitle(), QStringLiteral("Tenant List Data Transfer"));
        QCOMPARE(list()->count(), 3);
        // RecordCount is the number of lines loaded from the database, 3 for this building.
        QCOMPARE(app::session().RecordCount, qint16(3));
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"Your data was transferred successfully"}));
        // Worked example of record 2: "123456" fills the 6-position code field, then "9,5551234"
        // takes 9 of the 16 phone positions and 7 zeros fill the rest. Records 0 and 1 have 32
        // phone positions instead.
        QCOMPARE(commandsStartingWith("MW"),
                 (QList<QByteArray>{"MW0+12:300555:1::" + QByteArray(25, '0'), "MW1+000000" + QByteArray(32, '0'),
                                    "MW2+1234569,5551234" + QByteArray(7, '0')}));
        // The Writing progress window is unloaded once the write ends.
        QVERIFY(!app::screens().find(app::ScreenId::Writing));

        fx->seam.clear();
        click("optTarvix");
        // A read sends one bare request per record, in order, with nothing after the '+'.
        QCOMPARE(commandsStartingWith("MR"), (QList<QByteArray>{"MR0+", "MR1+", "MR2+"}));
        QCOMPARE(list()->count(), 3);
        // Read lines carry no name or unit. The location is padded to 35 columns, the code is
        // right-aligned in 6, two spaces follow, and the phone is padded to the record's 32
        // positions with its dash gone.
        QCOMPARE(list()->item(0)->text(), "1" + QString(34, ' ') + "  1203  555" + "0100" + QString(25, ' '));
        // Bob's dash placeholders come back as blanks.
        QCOMPARE(list()->item(1)->text().mid(35).trimmed(), QString());
        QCOMPARE(list()->item(2)->text().left(4), QStringLiteral("3   "));
        QCOMPARE(list()->item(2)->text().mid(35, 6), QStringLiteral("123456"));
        QVERIFY(fx->seam.messages.isEmpty());

        // Writing what was read warns first; the database stays as it was.
        click("cmdWrite");
        // Writing a list that came from the controller warns first, then writes all 3 records
        // again, so the log now holds 6 "MW" commands.
        QCOMPARE(fx->seam.texts(), (QStringList{"The Data Base will not be updated.",
                                                "Your data was transferred successfully"}));
        QCOMPARE(commandsStartingWith("MW").size(), 6);
        // Row 1, column 1 is Bob's name; a read list written back must not replace the database's
        // names with its blank ones.
        QCOMPARE(testsupport::tableRows(app::session().DatabasePath, "Oak Court")[1][1], QStringLiteral("Bob"));

        click("optDatabase");
        // Polled, since the list and even the screen may be rebuilt after the click has settled.
        QTRY_VERIFY(screen() && list()->count() == 3 && list()->item(1)->text().contains("Bob"));
    }

    // A controller that differs from the database in two tenants: Compare,
    // offered only once a read has filled the list, shows exactly those,
    // coloured and signed, and saves them through the report flow.
    void compareShowsTheTenantsThatDiffer()
    {
        connectWith({});
        // Compare has nothing to compare until a read has filled the list.
        QVERIFY(!screen()->findChild<QPushButton *>("cmdCompare")->isEnabled());
        click("cmdWrite");
        // Changed at the controller's own keypad since.
        simulator->memory().tenants[0].phone = "555:199" + QByteArray(25, '0');
        simulator->memory().tenants[2].code = "654321";
        click("optTarvix");
        auto *compare = screen()->findChild<QPushButton *>("cmdCompare");
        QVERIFY(compare->isEnabled());
        compare->click();
        settle();
        auto *window = app::screens().find<comm::frmCompare>(app::ScreenId::Compare);
        QVERIFY(window);
        QCOMPARE(window->findChild<QLabel *>("lblCount")->text(), QStringLiteral("2 differences"));
        auto *grid = window->findChild<QTableWidget *>("grdCompare");
        QStringList marked;
        for (int row = 0; row < grid->rowCount(); ++row) {
            // The not-equal sign in column 0 marks a differing row; the check on the next line
            // ties the colour of column 3 to that sign.
            const bool signedRow = grid->item(row, 0)->text() == QStringLiteral("\u2260");
            QCOMPARE(grid->item(row, 3)->background().style() != Qt::NoBrush, signedRow); // the colour beside the sign
            if (signedRow)
                marked << grid->item(row, 1)->text() + " " + grid->item(row, 2)->text() + ": " +
                              grid->item(row, 3)->text() + " / " + grid->item(row, 4)->text();
        }
        // Each entry gives the database value and then the controller value. For example, tenant
        // 1's phone is "555-0100" in the database and "5550199" from the controller.
        QCOMPARE(marked, (QStringList{"1 phone: 555-0100 / 5550199", "3 code: 123456 / 654321"}));
        // With the differences-only box ticked, the unchanged rows are hidden rather than removed,
        // so counting the rows that are not hidden gives 2.
        window->findChild<QCheckBox *>("chkDifferencesOnly")->click();
        int shown = 0;
        for (int row = 0; row < grid->rowCount(); ++row)
            shown += grid->isRowHidden(row) ? 0 : 1;
        QCOMPARE(shown, 2);

        // The seam answers the next file dialog from this queue, so no real dialog opens.
        fx->seam.fileChoices.enqueue({fx->path("compare.txt"), false});
        window->findChild<QAction *>("mnuFileSaveAs")->trigger();
        QFile saved(fx->path("compare.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        // The saved report uses CRLF line endings and repeats the count line.
        QVERIFY(text.contains("2 differences\r\n"));
        QCOMPARE(text.count(QStringLiteral("\u2260")), 2);
        // Nothing was written to the controller or the database by comparing.
        QCOMPARE(commandsStartingWith("MW").size(), 3);
    }

    // Every write and read goes into the history; against a verified write
    // "Write changes only" sends the one edited tenant as one "MW" record,
    // after which the controller holds what the database holds.
    void changesOnlySendsTheEditedTenant()
    {
        connectWith({});
        // No changes-only offer exists before any write or read has been recorded.
        QVERIFY(!screen()->findChild<QPushButton *>("cmdWriteChanges")->isVisible());
        click("cmdWrite");
        click("optTarvix");
        QList<history::Entry> entries = historyEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].direction, history::Direction::Read);
        QCOMPARE(entries[0].result, history::Result::Complete);
        QCOMPARE(entries[1].result, history::Result::Verified);
        QCOMPARE(entries[1].via, QStringLiteral("Comm 1"));
        // The verified write stores all 3 record values, which later serve as what the controller
        // is known to hold.
        QCOMPARE(entries[1].values.size(), 3);

        changeCode("2", "4321");
        click("optDatabase");
        QTRY_VERIFY(screen() && list()->item(1)->text().contains("4321"));
        auto *changes = screen()->findChild<QPushButton *>("cmdWriteChanges");
        QVERIFY(changes->isVisible() && changes->isEnabled());
        const QString offer = screen()->findChild<QLabel *>("lblChanges")->text();
        // The offer is measured against the newest history entry, the read, and is named by its
        // time.
        QVERIFY2(offer.startsWith("Differences from the read of " + history::shortTime(entries[0].time) +
                                  ": 1 record\n"),
                 qPrintable(offer));
        QVERIFY(offer.contains("keypad"));
        fx->seam.clear();
        // Slices the log so that only the commands of this write are compared.
        const int before = simulator->commands().size();
        click("cmdWriteChanges");
        QCOMPARE(fx->seam.texts(), (QStringList{"Your data was transferred successfully\n1 record was sent."}));
        // One record for tenant 2: "4321" padded to 6 with zeros, then 32 zeros for its empty
        // phone, 38 characters after the '+'.
        QCOMPARE(simulator->commands().mid(before), (QList<QByteArray>{"MW1+4321" + QByteArray(34, '0')}));
        controllerHoldsTheDatabase();
        entries = historyEntries();
        QCOMPARE(entries.size(), 3);
        // A changes-only write that verifies also records the full state, and the count of
        // differences drops to 0.
        QVERIFY(entries[0].changesOnly && entries[0].fullState);
        QCOMPARE(entries[0].result, history::Result::Verified);
        QVERIFY(screen()->findChild<QLabel *>("lblChanges")->text().contains(": 0 records"));
    }

    // A changes-only write the controller stops acknowledging half way: the
    // history says which record went in, and the next one sends the rest.
    void aHalfDoneChangesOnlyWriteIsFinishedByTheNext()
    {
        connectWith({.failAfter = 5}); // the handshake, three records, then one of the changes
        click("cmdWrite");
        // All three tenants differ now, so the changes-only write has 3 records to send and the
        // simulator answers only the first.
        changeCode("1", "1111");
        changeCode("2", "2222");
        changeCode("3", "3333");
        click("optDatabase");
        QTRY_VERIFY(screen() && screen()->findChild<QPushButton *>("cmdWriteChanges")->isVisible());
        QVERIFY(screen()->findChild<QLabel *>("lblChanges")->text().contains(": 3 records"));
        fx->seam.clear();
        click("cmdWriteChanges");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix did not verify that your transmission was successful"}));
        const history::Entry half = historyEntries()[0];
        // The first change, tenant 1, was acknowledged; the second, sent as MW1, was not. The
        // history therefore names record 2 and leaves 2 records outstanding.
        QCOMPARE(history::resultText(half), QStringLiteral("not verified at record 2"));
        QVERIFY(screen()->findChild<QLabel *>("lblChanges")->text().contains(": 2 records"));

        const int before = simulator->commands().size();
        fx->seam.clear();
        click("cmdWriteChanges");
        QCOMPARE(fx->seam.texts(), (QStringList{"Your data was transferred successfully\n2 records were sent."}));
        // Exactly the two outstanding records are sent, tenant 2's first, with no handshake in
        // between.
        QCOMPARE(simulator->commands().size() - before, 2);
        QVERIFY(simulator->commands().mid(before)[0].startsWith("MW1+2222"));
        controllerHoldsTheDatabase();
    }

    void anUnacknowledgedRecordStopsTheWrite()
    {
        // Record 0 is acknowledged and record 1 is not, so the write stops without sending record
        // 2, leaving 2 "MW" commands.
        connectWith({.failAfter = 2}); // the handshake and the first record are answered
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix did not verify that your transmission was successful"}));
        QCOMPARE(commandsStartingWith("MW").size(), 2);

        fx->seam.clear();
        simulator.reset(); // the line goes away under the screen
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"}));
        // A line that stops answering is closed, so the next connect starts clean.
        QVERIFY(!comm::frmConnect::connectedLine()->IsOpen());
    }

    void aTenantPastItsPlaceIsRefusedBeforeAnythingGoesOut()
    {
        // A row another tool changed: the name runs into the code's columns.
        {
            auto database = db::Database::open(app::session().DatabasePath);
            auto rows = database->openRecordset("Oak Court");
            QVERIFY(tenants::moveToLocation(*rows, "2"));
            rows->edit();
            rows->setValue(tenants::TenantName, QString(29, 'N'));
            rows->update();
        }
        connectWith({});
        const qsizetype historyBefore = historyEntries().size();
        click("cmdWrite");
        QCOMPARE(fx->seam.texts().size(), 1);
        // The message cuts the name to the 22 characters the record can hold.
        QVERIFY2(fx->seam.texts().first().startsWith("Tenant 2 (" + QString(22, 'N') + "): the name or unit"),
                 qPrintable(fx->seam.texts().first()));
        QVERIFY(commandsStartingWith("MW").isEmpty());
        // Nothing was recorded because the check comes before the first "MW".
        QCOMPARE(historyEntries().size(), historyBefore); // nothing went out, nothing to record
    }

    void aReadInTheWrongFormIsNotTheControllers()
    {
        connectWith({.extraAckAfter = 2}); // the first record's reply carries an acknowledgement behind it
        click("optTarvix");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"}));
        // A reply in the wrong form throws the whole read away, so not even the records before it
        // stay in the list.
        QCOMPARE(list()->count(), 0);
        QCOMPARE(history::resultText(historyEntries().first()), QStringLiteral("not understood"));
        QVERIFY(!historyEntries().first().fullState); // no last known list for a changes-only write to trust
    }

    void wrongReplyAndSilentReads()
    {
        connectWith({.wrongReply = QByteArray("ok\r")});
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix did not verify that your transmission was successful"}));
        // A reply other than the expected acknowledgement stops the write after its first record.
        QCOMPARE(commandsStartingWith("MW").size(), 1);
    }

    // Cancel, Esc or the progress window's close button, pressed while record 2
    // of 3 is in flight, stop the transfer once it is done; the user's input
    // comes through the window, as a person's does.
    void cancelStopsAfterTheRecordInFlight_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::addColumn<QString>("how");
        // Gives 6 rows: write and read, each stopped by Cancel, Esc and the window's close button.
        for (bool reading : {false, true})
            for (const char *how : {"Cancel", "Esc", "close"})
                QTest::newRow(qPrintable(QStringLiteral("%1 by %2").arg(reading ? "read" : "write", how)))
                    << reading << QString::fromLatin1(how);
    }
    void cancelStopsAfterTheRecordInFlight()
    {
        QFETCH(bool, reading);
        QFETCH(QString, how);
        connectWith({});
        const auto before = testsupport::tableRows(app::session().DatabasePath, "Oak Court");
        const QByteArray second = reading ? "MR1+" : "MW1+";
        // Runs inside the simulator's receipt of record 1's command, while that record is still in
        // flight. The label still reads "Record 1 of 3" at that moment, and the transfer stops
        // after that record, at 2 of 3.
        connect(simulator.get(), &sim::Simulator::commandReceived, this, [&](const QByteArray &command) {
            if (!command.startsWith(second))
                return;
            auto *progress = app::screens().find<tenants::frmProgress>(reading ? app::ScreenId::Reading
                                                                                : app::ScreenId::Writing);
            QVERIFY(progress);
            QCOMPARE(progress->findChild<QLabel *>("lblCount")->text(), QStringLiteral("Record 1 of 3"));
            if (how == "Cancel") {
                clickThroughWindow(progress->findChild<QPushButton *>("cmdCancel"));
            } else if (how == "Esc") {
                QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
            } else {
                // close() returning false means the close event was refused; the refusal still
                // counts as Cancel.
                QVERIFY(!progress->close()); // the close button is Cancel, not a way out
            }
        });
        click(reading ? "optTarvix" : "cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"The transfer was cancelled after record 2 of 3."}));
        QCOMPARE(commandsStartingWith(reading ? "MR" : "MW").size(), 2);
        if (reading)
            QCOMPARE(list()->count(), 2);
        QVERIFY(!app::screens().find(app::ScreenId::Writing) && !app::screens().find(app::ScreenId::Reading));
        // Neither a cancelled read nor a cancelled write touches the database.
        QCOMPARE(testsupport::tableRows(app::session().DatabasePath, "Oak Court"), before);
        QVERIFY(app::session().Connected && comm::frmConnect::connectedLine()->IsOpen());
        QVERIFY(screen()->findChild<QLabel *>("lblConnected")->isVisibleTo(screen()));

        fx->seam.clear(); // the session goes on: the next transfer runs whole
        // Removes the lambda before the next transfer, since it would cancel it again and it
        // captures this test's locals by reference.
        disconnect(simulator.get(), nullptr, this, nullptr);
        click(reading ? "optTarvix" : "cmdWrite");
        // A read that completes shows no message; only a write reports success.
        QCOMPARE(fx->seam.texts(), reading ? QStringList{} : QStringList{"Your data was transferred successfully"});
    }

    // Closing the data screen while the line is waited on is refused: the
    // transfer runs to its end and the screen is still there to say so.
    void closingTheScreenDuringATransferIsRefused_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::newRow("write") << false;
        QTest::newRow("read") << true;
    }
    void closingTheScreenDuringATransferIsRefused()
    {
        QFETCH(bool, reading);
        connectWith({});
        // Starts true, so the check below also fails if the close attempt never happened.
        bool closed = true;
        connect(simulator.get(), &sim::Simulator::commandReceived, this, [&](const QByteArray &command) {
            if (command.startsWith(reading ? "MR1+" : "MW1+"))
                closed = screen()->close();
        });
        // A QPointer becomes null if the screen is deleted, so the comparison proves it is the
        // same object and not a rebuilt one.
        QPointer<tenants::frmTransmitTenants> before = screen();
        click(reading ? "optTarvix" : "cmdWrite");
        settle();
        QVERIFY(!closed);
        QCOMPARE(screen(), before.data());
        QCOMPARE(commandsStartingWith(reading ? "MR" : "MW").size(), 3);
        QCOMPARE(fx->seam.texts(), reading ? QStringList{} : QStringList{"Your data was transferred successfully"});
        // A refused close must not end the session, so no "BY" is sent.
        QVERIFY(!simulator->commands().contains("BY"));
    }

    // After the line failed the screen shows the port's real state, and its
    // Connect reaches the controller again.
    void aFailedLineOffersConnectAgain()
    {
        connectWith({});
        simulator.reset(); // the line goes away under the screen
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"}));
        // isVisibleTo checks visibility relative to the screen, independent of whether the
        // top-level window is on show.
        auto shown = [this](const char *name) { return screen()->findChild<QWidget *>(name)->isVisibleTo(screen()); };
        QVERIFY(shown("cmdConnect"));
        QVERIFY(!shown("lblConnected"));
        QVERIFY(!screen()->findChild<QWidget *>("cmdWrite")->isEnabled());

        fx->seam.clear();
        // A fresh simulator on a new pseudo-terminal, with comm port 1 pointed at it again.
        simulator = std::make_unique<sim::Simulator>(sim::Options{});
        const QString device = simulator->start();
        QVERIFY(!device.isEmpty());
        qputenv("TARVIX_COMM1", device.toUtf8());
        click("cmdConnect");
        // The screen's Connect records "Tenants" as the screen to return to and opens the Connect
        // screen instead of connecting itself.
        QCOMPARE(app::session().CurrentScreen, QStringLiteral("Tenants"));
        auto *connection = app::screens().find(app::ScreenId::Connect);
        QVERIFY(connection && connection->isVisible());
        connection->findChild<QPushButton *>("cmdConnect")->click();
        settle();
        QVERIFY(shown("lblConnected") && !shown("cmdConnect"));
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"Your data was transferred successfully"}));
    }

    // Back after the line failed: the tenant list shows the port as it is,
    // Connect and Back, not "Connected", Next and Disconnect.
    void backAfterAFailedLineShowsTheListNotConnected()
    {
        // Registered here only, since this is the one test that goes back to the tenant list.
        app::screens().registerScreen(app::ScreenId::TenantList, [] { return new tenants::frmTenantList; });
        connectWith({});
        simulator.reset();
        click("cmdWrite");
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"}));
        click("cmdBack");
        auto *list = app::screens().find(app::ScreenId::TenantList);
        // Going back unloads the transmission screen.
        QVERIFY(list && !screen());
        QVERIFY(!list->findChild<QWidget *>("lblConnected")->isVisibleTo(list));
        QCOMPARE(list->findChild<QPushButton *>("cmdConnect")->text(), QStringLiteral("Connect"));
        QCOMPARE(list->findChild<QPushButton *>("cmdBack")->text(), QStringLiteral("Back"));
    }

    // The window's close button, while connected, is Exit: "BY", then the port
    // closed and nothing left behind.
    void closingTheConnectedScreenEndsTheSession()
    {
        connectWith({});
        // The close is refused, and the session's end then runs after the call returns, so the
        // checks that follow poll.
        QVERIFY(!screen()->close());
        QTRY_COMPARE(simulator->commands().last(), QByteArray("BY"));
        QTRY_VERIFY(!app::screens().find(app::ScreenId::Connect));
        QVERIFY(!screen());
        // No screen at all stays loaded once the session has ended.
        QVERIFY(!app::screens().anyLoaded());
    }

    void exitEndsTheSession()
    {
        connectWith({});
        click("cmdExit");
        QTRY_COMPARE(simulator->commands().last(), QByteArray("BY"));
        // The delay timer is still running after "BY", which is why the removal of the Connect
        // screen is polled for.
        QVERIFY(screen()->tmrDelay->isActive());
        QTRY_VERIFY(!app::screens().find(app::ScreenId::Connect));
        QVERIFY(!screen());
    }
};

// Returns qExec's failure count; main adds it to the other suite's count, so 0 means both passed.
int runTransmitScreenTest(int argc, char **argv)
{
    TransmitScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmtransmittenants.moc"
