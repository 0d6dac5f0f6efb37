// The special codes screen through its real widgets offscreen, on a real
// database file, connected by the real connection screen to the simulator on
// a pseudo-terminal: the load, the field rules, Write and its replies, the read
// from the controller, and the ways out of the screen.
#include "db/buildingtables.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "sim/simulator.h"
#include "specialcodes/frmspecialcodes.h"
#include "specialcodes/specialcodesstore.h"
#include "support/appfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace specialcodes;
using testsupport::AppFixture;
using testsupport::settle;
using testsupport::tableRows;

namespace {

// Building used by most tests; names are matched exactly, so a differently cased name finds no
// table.
const QString kBuilding = QStringLiteral("Oak Court");
// Object names of the six code fields in entry order, master first and then the five maintenance
// codes; the index into this array is the entry number used by box(), type() and shown().
const char *const kBoxes[] = {"txtMaster",       "txtMaintenance1", "txtMaintenance2",
                              "txtMaintenance3", "txtMaintenance4", "txtMaintenance5"};

// Stands where the tenant screens will be: Back must reach the right one.
class TenantStandIn final : public app::Screen {
public:
    explicit TenantStandIn(app::ScreenId id) : app::Screen(id) {}
    // Loading does nothing, so the tests only check which screen id the registry holds after Back.
    void load() override {}
};

// Builds the table rows a test expects: a 1-based entry number, then the stored text. For example
// {"1234","-"} gives {{"1","1234"},{"2","-"}}, where "-" is how an empty field is stored.
QList<QStringList> rowsHolding(const QStringList &six)
{
    QList<QStringList> rows;
    for (int i = 0; i < six.size(); ++i)
        rows << QStringList{QString::number(i + 1), six[i]};
    return rows;
}

} // namespace

// Each test gets a fresh fixture, database and screen registry in init(); cleanup() tears them
// down, so no screen or line state carries between tests.
class SpecialCodesScreenTest : public QObject {
    Q_OBJECT
private:
    // Owns the database file and the message seam that records every message box and whether the
    // program ended; it is rebuilt for each test.
    std::unique_ptr<AppFixture> fx;
    // Exists only in tests that call connectTo(); otherwise it stays null until cleanup() resets
    // it.
    std::unique_ptr<sim::Simulator> simulator;
    // Name of the special codes table for the current building, from db::specialCodesTableName;
    // the load test recomputes it for its own building.
    QString table;

    // Looks the live screen up in the registry each time, so it returns null once the screen has
    // closed and a new pointer after a reload; the way-out and reload tests rely on this.
    frmSpecialCodes *screen() { return app::screens().find<frmSpecialCodes>(app::ScreenId::SpecialCodes); }
    // qFatal aborts the whole run rather than failing one test, because every caller dereferences
    // the result at once.
    template <class T = QPushButton> T *control(const char *name)
    {
        T *found = screen()->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit *box(int entry) { return control<QLineEdit>(kBoxes[entry]); }
    // Reads the six fields in entry order so they compare directly against the expected lists.
    QStringList shown()
    {
        QStringList texts;
        for (int entry = 0; entry < kCodeCount; ++entry)
            texts << box(entry)->text();
        return texts;
    }
    // Reads the table back from the database file, so the checks see what reached disk rather than
    // what the screen holds.
    QList<QStringList> storedRows() { return tableRows(app::session().DatabasePath, table); }
    // Seeds the table through storeCodes, the same store the screen uses; six must hold at least
    // kCodeCount entries.
    void store(const QStringList &six)
    {
        auto database = db::Database::open(app::session().DatabasePath);
        auto rows = database->openRecordset(table);
        Codes codes;
        for (int i = 0; i < kCodeCount; ++i)
            codes[i] = six[i];
        storeCodes(*database, *rows, codes);
    }
    // A failed QVERIFY here returns only from this helper and records the failure; the calling
    // test keeps running.
    void showScreen()
    {
        app::screens().show(app::ScreenId::SpecialCodes);
        settle();
        QVERIFY(screen());
    }
    // Checks enabled and visible first, because a click on a disabled or hidden button does
    // nothing and the test would otherwise fail later for a misleading reason.
    void click(QAbstractButton *button)
    {
        QVERIFY2(button->isEnabled() && button->isVisible(), qPrintable(button->objectName()));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Clears each field, then types key by key so the text passes through the field's key rules.
    // Setting the text directly skips those rules, as in aShortCodeStopsTheWriteInEntryOrder.
    void type(const QStringList &six)
    {
        for (int entry = 0; entry < kCodeCount; ++entry) {
            box(entry)->clear();
            QTest::keyClicks(box(entry), six[entry]);
        }
    }
    // The screen, connected through the real connection screen to a simulator.
    void connectTo(sim::Options options = {})
    {
        simulator = std::make_unique<sim::Simulator>(options);
        QString error;
        const QString device = simulator->start(&error);
        QVERIFY2(!device.isEmpty(), qPrintable(error));
        // Port 1 and this variable are set together so the connection screen opens the simulator's
        // device; cleanup() removes the variable again.
        qputenv("TARVIX_COMM1", device.toUtf8());
        app::session().CommPort = 1;
        showScreen();
        click(control("cmdConnect"));
        auto *connection = app::screens().find(app::ScreenId::Connect);
        QVERIFY(connection);
        click(connection->findChild<QPushButton *>("cmdConnect"));
        QVERIFY(app::session().Connected);
        QVERIFY(fx->seam.messages.isEmpty());
        QCOMPARE(simulator->commands(), (QList<QByteArray>{"HI"}));
    }
    // Drops the HI handshake so a test compares only what the special codes screen itself sent.
    QList<QByteArray> commandsAfterHandshake() { return simulator->commands().mid(1); }

private Q_SLOTS:
    // Shortens comm timeouts to a tenth, so cases where the controller stays silent finish
    // quickly.
    void initTestCase() { comm::setTimeoutScaleForTests(0.1); }

    // Creates a fresh database holding one building and registers a factory for each screen this
    // screen can open. Back's targets are TenantStandIn objects.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        fx->addBuilding(kBuilding);
        table = db::specialCodesTableName(kBuilding);
        app::session().BuildingName = kBuilding;
        auto &registry = app::screens();
        registry.registerScreen(app::ScreenId::SpecialCodes, [] { return new frmSpecialCodes; });
        registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
        registry.registerScreen(app::ScreenId::NotFound, [] { return new comm::frmNotFound; });
        registry.registerScreen(app::ScreenId::TenantList, [] { return new TenantStandIn(app::ScreenId::TenantList); });
        registry.registerScreen(app::ScreenId::TransmitTenants,
                                [] { return new TenantStandIn(app::ScreenId::TransmitTenants); });
    }
    void cleanup()
    {
        // The fixture goes first and the simulator second; the variable is cleared so the next
        // connectTo starts from nothing.
        fx.reset();
        simulator.reset();
        qunsetenv("TARVIX_COMM1");
    }

    void formHasItsCaptionsBuddiesAndMenus()
    {
        showScreen();
        QCOMPARE(screen()->windowTitle(), QStringLiteral("Special Codes"));
        QCOMPARE(control<QLabel>("lblLocation")->text(), QStringLiteral("Location:"));
        for (const Entry &entry : entries()) {
            auto *label = control<QLabel>(qPrintable(entry.label));
            QCOMPARE(label->text(), entry.caption);
            QCOMPARE(label->buddy(), control<QLineEdit>(qPrintable(entry.box)));
            QCOMPARE(control<QLineEdit>(qPrintable(entry.box))->parentWidget(), control<QGroupBox>("fraMaintenance"));
        }
        const QList<std::pair<const char *, const char *>> captions{
            {"optDatabase", "Database Memory"}, {"optTarvix", "Tarvix Memory"}, {"cmdConnect", "Connect"},
            {"cmdWrite", "Write"},             {"cmdBack", "Back"},             {"cmdExit", "Exit"}};
        for (const auto &[name, caption] : captions)
            QCOMPARE(control<QAbstractButton>(name)->text(), QString::fromLatin1(caption));
        QCOMPARE(control<QLabel>("lblConnected")->text(), QStringLiteral("Connected"));

        QStringList fileMenu;
        for (QAction *action : control<QMenu>("mnuFile")->actions())
            fileMenu << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + " " + action->text());
        QCOMPARE(fileMenu, (QStringList{"mnuFileOpen &Open", "mnuFileSave &Save", "mnuFileSaveAs &Save As", "-",
                                        "mnuFilePrint &Print", "mnuFileExit &Exit"}));
        QStringList helpMenu;
        for (QAction *action : control<QMenu>("mnuHelp")->actions())
            helpMenu << action->objectName() + " " + action->text();
        QCOMPARE(helpMenu, (QStringList{"mnuHelpAbout &About", "mnuHelpHelp &Help"}));

        // Tab order runs down the six codes first.
        box(0)->setFocus();
        // Focus starts on the master field, so the loop begins at 1; each Tab must land on the
        // next code field.
        for (int entry = 1; entry < kCodeCount; ++entry) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), box(entry));
        }
    }

    void loadShowsStoredCodesAndTheUnconnectedState()
    {
        // "<b>" would render as bold in rich text, so the exact text and the PlainText format both
        // have to be checked.
        app::session().BuildingName = "<b>" + kBuilding; // a name is shown as it is, never as markup
        // The renamed building needs its own table, so it is added and the table name is
        // recomputed before storing.
        fx->addBuilding(app::session().BuildingName);
        table = db::specialCodesTableName(app::session().BuildingName);
        // Empty entries are stored as "-" and must load as empty fields.
        store({"0012", "", "123456", "", "", "99999"});
        showScreen();
        QCOMPARE(control<QLabel>("lblLocationInfo")->text(), app::session().BuildingName);
        QCOMPARE(control<QLabel>("lblLocationInfo")->textFormat(), Qt::PlainText);
        QCOMPARE(shown(), (QStringList{"0012", "", "123456", "", "", "99999"}));
        QCOMPARE(app::session().CurrentScreen, QStringLiteral("SpecialCodes"));
        QVERIFY(control<QRadioButton>("optDatabase")->isChecked());
        QVERIFY(control("cmdConnect")->isVisible());
        QVERIFY(!control<QLabel>("lblConnected")->isVisible());
        QVERIFY(!control("cmdWrite")->isEnabled());
        QVERIFY(!control<QRadioButton>("optTarvix")->isVisible());
        QVERIFY(fx->seam.messages.isEmpty());
    }

    void aBuildingWithoutItsTableEndsTheProgram()
    {
        // Differs from kBuilding only in case, so no table is found; a critical "No Data Base
        // Available" message follows and the program ends.
        app::session().BuildingName = "oak court"; // names are exact: no such table
        showScreen();
        QCOMPARE(fx->seam.texts(), (QStringList{"No Data Base Available"}));
        QCOMPARE(fx->seam.messages.first().icon, ui::Icon::Critical);
        QVERIFY(fx->seam.ended);
    }

    void keysAndPastesMeetTheFieldRules()
    {
        showScreen();
        // "12" is accepted. 'A' and Return are each refused with kDigitMessage, giving two
        // messages, and focus stays on the field.
        QTest::keyClicks(box(2), "12");
        QTest::keyClick(box(2), Qt::Key_A);
        QTest::keyClick(box(2), Qt::Key_Return);
        QCOMPARE(box(2)->text(), QStringLiteral("12"));
        QCOMPARE(fx->seam.texts(), (QStringList{kDigitMessage, kDigitMessage}));
        QCOMPARE(QApplication::focusWidget(), box(2));
        QTest::keyClick(box(2), Qt::Key_Backspace);
        QCOMPARE(box(2)->text(), QStringLiteral("1"));

        fx->seam.clear();
        // Both fields take six characters: the seventh key is refused, and the master and
        // maintenance fields each show their own too-long message.
        QTest::keyClicks(box(0), "1234567");
        QTest::keyClicks(box(4), "7654321");
        QCOMPARE(box(0)->text(), QStringLiteral("123456"));
        QCOMPARE(box(4)->text(), QStringLiteral("765432"));
        QCOMPARE(fx->seam.texts(), (QStringList{kMasterTooLong, kMaintenanceTooLong}));

        // A paste meets only the length rule: letters get in, length does not.
        fx->seam.clear();
        // The paste is cut to six characters, "12ab5678" to "12ab56", with one too-long message;
        // the letters are only caught at Write.
        QApplication::clipboard()->setText("12ab5678");
        box(5)->setFocus();
        QTest::keyClick(box(5), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box(5)->text(), QStringLiteral("12ab56"));
        QCOMPARE(fx->seam.texts(), (QStringList{kMaintenanceTooLong}));
        QCOMPARE(QApplication::focusWidget(), box(5));
    }

    void writeStoresThenSendsTheEncodedCodes_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("stored");
        // Each empty field becomes six '0' characters after "EW", 2 + 36 = 38 bytes, and is stored
        // as "-".
        QTest::newRow("six empty fields") << QStringList{"", "", "", "", "", ""} << "EW" + QByteArray(36, '0')
                                          << QStringList{"-", "-", "-", "-", "-", "-"};
        // Each zero digit is sent as ':' and a four-digit code is padded with "00", so "000000"
        // becomes "::::::" and "0000" becomes "::::00".
        QTest::newRow("six zeros and four zeros")
            << QStringList{"000000", "0000", "", "", "", ""}
            << QByteArray("EW") + "::::::" + "::::00" + QByteArray(24, '0')
            << QStringList{"000000", "0000", "-", "-", "-", "-"};
        // A five-digit code gets one trailing '0' after its zeros become ':': "10203" gives
        // "1:2:30" and "98765" gives "987650".
        QTest::newRow("five digits get one 0") << QStringList{"", "", "10203", "", "", "98765"}
                                               << QByteArray("EW") + QByteArray(12, '0') + "1:2:30" +
                                                      QByteArray(12, '0') + "987650"
                                               << QStringList{"-", "-", "10203", "-", "-", "98765"};
        // Traced per field: "45670" gives "4567:0" and "0056" gives "::5600", six characters each.
        QTest::newRow("every field") << QStringList{"1234", "2345", "345678", "45670", "0056", "6789"}
                                     << QByteArray("EW1234002345003456784567:0::5600678900")
                                     << QStringList{"1234", "2345", "345678", "45670", "0056", "6789"};
    }
    void writeStoresThenSendsTheEncodedCodes()
    {
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, stored);
        // The seeded codes must be replaced by the typed ones, showing that Write stores what the
        // fields hold.
        store({"1111", "2222", "3333", "4444", "5555", "6666"});
        connectTo();
        type(typed);
        frmSpecialCodes *before = screen();
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), (QStringList{kTransferred}));
        QCOMPARE(fx->seam.messages.first().icon, ui::Icon::None);
        QCOMPARE(commandsAfterHandshake(), (QList<QByteArray>{sent}));
        // Every row's message is 2 + 6 × 6 = 38 bytes and must match the screen's fixed write
        // length.
        QCOMPARE(sent.size(), kWriteMessageLength);
        // Only "OK\r" exactly counts as verified; the near misses in
        // anUnverifiedWriteKeepsTheStoredCodes are refused.
        QCOMPARE(app::session().LastReply, QStringLiteral("OK\r"));
        QCOMPARE(storedRows(), rowsHolding(stored));
        // Reloaded: a fresh screen, still connected, showing what was stored.
        QVERIFY(screen() && screen() != before);
        QCOMPARE(shown(), typed);
        QVERIFY(control("cmdWrite")->isEnabled());
    }

    void aShortCodeStopsTheWriteInEntryOrder_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("message");
        // "1234" is a valid master, but the four maintenance "123" is too short, so focus goes to
        // entry 3.
        QTest::newRow("three-digit maintenance, valid master")
            << QStringList{"1234", "", "", "123", "", ""} << 3 << kMaintenanceLength;
        // Both the master "12" and the maintenance "5" are short, but only the master is reported,
        // since checks run in entry order.
        QTest::newRow("master checked first") << QStringList{"12", "5", "", "", "", ""} << 0 << kMasterLength;
        // "12a4" has four characters, yet its letter still fails with kMaintenanceLength.
        QTest::newRow("pasted letter") << QStringList{"", "", "", "", "12a4", ""} << 4 << kMaintenanceLength;
    }
    void aShortCodeStopsTheWriteInEntryOrder()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, focus);
        QFETCH(QString, message);
        connectTo();
        for (int entry = 0; entry < kCodeCount; ++entry)
            box(entry)->setText(typed[entry]); // as a paste would leave them
        frmSpecialCodes *before = screen();
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), (QStringList{message}));
        QCOMPARE(screen()->focusWidget(), box(focus)); // the window's own: the connection screen took activation
        QVERIFY(commandsAfterHandshake().isEmpty());
        // Nothing was stored: a new building's table holds "-" in all six rows.
        QCOMPARE(storedRows(), rowsHolding({"-", "-", "-", "-", "-", "-"}));
        QCOMPARE(screen(), before);
        QCOMPARE(shown(), typed);
    }

    void anUnverifiedWriteKeepsTheStoredCodes_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("wrongReply");
        QTest::addColumn<int>("failAfter");
        // Each reply differs from "OK\r" only slightly and must still be refused.
        QTest::newRow("OK without CR") << std::optional<QByteArray>("OK") << -1;
        QTest::newRow("ok in lower case") << std::optional<QByteArray>("ok\r") << -1;
        QTest::newRow("noise before OK CR") << std::optional<QByteArray>("~OK\r") << -1;
        // No wrong reply is given; with failAfter set to 1 the simulator answers the handshake and
        // then stays silent.
        QTest::newRow("silent controller") << std::optional<QByteArray>() << 1;
    }
    void anUnverifiedWriteKeepsTheStoredCodes()
    {
        QFETCH(std::optional<QByteArray>, wrongReply);
        QFETCH(int, failAfter);
        connectTo({.wrongReply = wrongReply, .failAfter = failAfter});
        type({"1234", "", "", "", "", "000000"});
        frmSpecialCodes *before = screen();
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), (QStringList{kNotVerified}));
        // The typed codes are stored even though the controller did not confirm them, because the
        // store comes before the send.
        QCOMPARE(storedRows(), rowsHolding({"1234", "-", "-", "-", "-", "000000"}));
        QCOMPARE(screen(), before);
        QCOMPARE(shown(), (QStringList{"1234", "", "", "", "", "000000"}));
        QVERIFY(!fx->seam.ended);
        QVERIFY(control("cmdWrite")->isEnabled()); // Write can be pressed again
    }

    void aLineThatFailsDuringWriteEndsTheProgram()
    {
        // The line closes on the first command after the handshake: under the
        // write, not before it (a line lost while idle is told at once).
        connectTo({.hangupAfter = 1, .hangupGraceMs = 60000});
        type({"4321", "", "", "", "", ""});
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), (QStringList{kTransferError}));
        QCOMPARE(fx->seam.messages.first().icon, ui::Icon::Critical);
        QVERIFY(fx->seam.ended);
        // Row 1 already holds "4321", showing that the store finished before the line failed.
        QCOMPARE(storedRows().first(), (QStringList{"1", "4321"})); // stored before the line was used
    }

    void tarvixMemoryShowsWhatWasWritten()
    {
        connectTo();
        type({"000000", "0000", "10203", "", "123456", "9000"});
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), (QStringList{kTransferred}));
        fx->seam.clear();
        // The fields are cleared first, so the values that come back can only come from the
        // controller read.
        type({"", "", "", "", "", ""});
        click(control<QRadioButton>("optTarvix"));
        // Choosing Tarvix Memory sends the read command "ER".
        QCOMPARE(commandsAfterHandshake().last(), QByteArray("ER"));
        QCOMPARE(shown(), (QStringList{"000000", "0000", "10203", "", "123456", "9000"}));
        QCOMPARE(app::session().LastReply.size(), kReadReplyLength);
        QVERIFY(fx->seam.messages.isEmpty());

        // Keypad zeros and filler as the controller keeps them.
        simulator->memory().specialCodes = {"987654", ":00000", "12:400", "0:0:01", "000000", "::::::"};
        click(control<QRadioButton>("optTarvix"));
        QCOMPARE(shown(), (QStringList{"987654", "0", "1204", "001", "", "000000"}));
        // Row 1 still holds "000000" from the earlier Write.
        QCOMPARE(storedRows().first(), (QStringList{"1", "000000"})); // reading stores nothing

        // "Database Memory" drops what was read.
        click(control<QRadioButton>("optDatabase"));
        QCOMPARE(shown(), (QStringList{"000000", "0000", "10203", "", "123456", "9000"}));
        QVERIFY(control<QRadioButton>("optDatabase")->isChecked());
    }

    // A reply short of its length is no reading of the controller: the
    // fields keep what they showed and the user is told.
    void aShortReplyIsNotTakenForTheControllers()
    {
        connectTo();
        // 19 code characters and the carriage return: a reply of 20.
        simulator->memory().specialCodes = {"123400", "567800", "91:200", "3", "", ""};
        type({"1111", "2222", "3333", "4444", "5555", "6666"});
        click(control<QRadioButton>("optTarvix"));
        // 20 characters, short of kReadReplyLength, so the reply is refused and the fields keep
        // the typed text.
        QCOMPARE(app::session().LastReply.size(), 20);
        QCOMPARE(shown(), (QStringList{"1111", "2222", "3333", "4444", "5555", "6666"}));
        QCOMPARE(fx->seam.texts(), (QStringList{kNotResponding}));
    }

    void aSilentControllerEmptiesTheFieldsWithoutAMessage()
    {
        // The read gets no reply at all, so unlike a short reply the fields are emptied and no
        // message appears.
        connectTo({.failAfter = 1});
        type({"1111", "2222", "3333", "4444", "5555", "6666"});
        click(control<QRadioButton>("optTarvix"));
        QCOMPARE(shown(), (QStringList{"", "", "", "", "", ""}));
        QVERIFY(fx->seam.messages.isEmpty());
    }

    void aLineThatFailsDuringReadClosesThePort()
    {
        // Unlike a failure during Write, the program goes on: the port is closed, the session
        // still counts as connected, and the fields stay unchanged.
        connectTo({.hangupAfter = 1, .hangupGraceMs = 60000}); // closes under the read
        type({"1111", "", "", "", "", ""});
        click(control<QRadioButton>("optTarvix"));
        QCOMPARE(fx->seam.texts(), (QStringList{kNotResponding}));
        QCOMPARE(fx->seam.messages.first().icon, ui::Icon::None);
        QVERIFY(!comm::frmConnect::connectedLine()->IsOpen());
        QVERIFY(app::session().Connected);
        QCOMPARE(shown(), (QStringList{"1111", "", "", "", "", ""}));
        QVERIFY(!fx->seam.ended);
    }

    // Once connected, Connect is hidden, the Connected label and Tarvix Memory are shown, and
    // Write is enabled.
    void connectedLookAndTheWaysOut()
    {
        connectTo();
        QVERIFY(!control("cmdConnect")->isVisible());
        QVERIFY(control<QLabel>("lblConnected")->isVisible());
        QVERIFY(control("cmdWrite")->isEnabled());
        QVERIFY(control<QRadioButton>("optTarvix")->isVisible());

        // Back while connected leads to the tenant transmission screen.
        click(control("cmdBack"));
        // Back closes this screen.
        QVERIFY(!screen());
        QVERIFY(app::screens().find(app::ScreenId::TransmitTenants));

        // A reopened screen is connected at once; Exit ends the session.
        showScreen();
        QVERIFY(control("cmdWrite")->isEnabled());
        click(control("cmdExit"));
        // The "BY" command and the close of the connection screen come after the click returns, so
        // both are polled until they happen or time out.
        QTRY_COMPARE(simulator->commands().last(), QByteArray("BY"));
        QTRY_VERIFY(!app::screens().find(app::ScreenId::Connect));
        QVERIFY(!screen());
    }

    // Without a connection, Back opens the tenant list, Exit closes the screen without any
    // message, and the File menu's Exit ends the program.
    void unconnectedWaysOut()
    {
        showScreen();
        click(control("cmdBack"));
        QVERIFY(!screen());
        QVERIFY(app::screens().find(app::ScreenId::TenantList));

        showScreen();
        click(control("cmdExit"));
        QVERIFY(!screen());
        QVERIFY(fx->seam.messages.isEmpty());

        showScreen();
        control<QAction>("mnuFileExit")->trigger();
        QVERIFY(fx->seam.ended);
        QVERIFY(fx->seam.messages.isEmpty());
    }
};

// Runs every test slot of the class with the given arguments and returns QTest's result, which is
// 0 when all tests pass.
int runSpecialCodesScreenTests(int argc, char **argv)
{
    SpecialCodesScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmspecialcodes.moc"
