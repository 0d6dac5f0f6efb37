// The settings screen through its real widgets offscreen, on a real database
// file, talking to the simulator on a real pseudo-terminal: load, field
// rules, Write with its refusals and unverified replies, Read, and the
// screen's ways out.
#include "settings/frmsettings.h"
#include "db/buildingtables.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "history/historystore.h"
#include "link/frmcompare.h"
#include "link/serialtrace.h"
#include "sim/simulator.h"
#include "support/appfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QButtonGroup>
#include <QTest>

using testsupport::AppFixture;
using testsupport::settle;
using testsupport::tableRows;
using Edits = QList<QPair<QString, QString>>; // box, text typed into it

// Registering the optional byte array as a metatype lets QTest carry it as a data column. In the
// unverified-write cases, an empty optional leaves the simulator's reply alone, so only failAfter
// decides what goes wrong.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The fixture adds only this building, and the session points at it. Its settings table name comes
// from db::settingsTableName. The missing-table case switches to a different building name so that
// no table exists.
const QString kBuilding = "Oak Court";
// The write tests expect this message whenever a reply is wrong, is cut short after the first
// message, or never arrives.
const QString kNotVerified = "The Tarvix did not verify that your transmission was successful";
// Every box uses this key message except the PBX number, whose message also allows * and #. Write
// shows the same message when pasted letters reach it.
const QString kDigitMessage = "This digit must be a number from 0 - 9";

// Stands where the tenant screens will be: records that Back reached it.
class StandIn final : public app::Screen {
public:
    explicit StandIn(app::ScreenId id) : app::Screen(id) {}
    // Only the screen's presence is checked, so loading does nothing.
    void load() override {}
};

// The eight fixed boxes come first, then sixteen facility codes with the entry point in the outer
// loop. The box for entry point e, code c sits at index 8 + (e-1)*4 + (c-1). For example,
// txtFacility22 is index 13. The tab-order test, boxTexts and every expected list rely on this
// order.
QStringList allBoxes()
{
    QStringList names{"txtRelayTime1", "txtRelayTime2", "txtRelayTime3", "txtRelayTime4",
                      "txtRelayCode",  "txtPBXNumber",  "txtMaxCallTime", "txtSecurityCode"};
    for (int entryPoint = 1; entryPoint <= 4; ++entryPoint)
        for (int code = 1; code <= 4; ++code)
            names << QStringLiteral("txtFacility%1%2").arg(entryPoint).arg(code);
    return names;
}

} // namespace

// init and cleanup give each test slot a fresh fixture, database and screen registry. The helpers
// find widgets by object name on whichever settings screen the registry holds at the time.
class SettingsScreenTest : public QObject {
    Q_OBJECT
private:
    // The fixture is replaced in init and reset in cleanup. Its seam records every message box
    // shown and whether the program was ended.
    std::unique_ptr<AppFixture> fx;
    // Only startSimulator creates this. Calling it a second time replaces the device. Resetting it
    // mid-test makes the pseudo-terminal vanish, as an adapter would when pulled.
    std::unique_ptr<sim::Simulator> simulator;

    // The registry is asked on each call, so this returns null once Back or Exit has closed the
    // screen. The Back test relies on that.
    settings::frmSettings *screen() { return app::screens().find<settings::frmSettings>(app::ScreenId::Settings); }
    QLineEdit *box(const QString &name) { return screen()->findChild<QLineEdit *>(name); }
    template <class T = QPushButton> T *control(const char *name) { return screen()->findChild<T *>(name); }
    // The texts come in allBoxes order, so they line up with the 24-entry expected lists.
    QStringList boxTexts()
    {
        QStringList texts;
        for (const QString &name : allBoxes())
            texts << box(name)->text();
        return texts;
    }
    // Each of keyless, ring-thru and 911 adds one character. It is 'E' when only Enabled is
    // checked, 'D' when only Disabled is checked, and '?' when both or neither are. The new
    // building's defaults read "EDE".
    QString switches()
    {
        QString shown;
        for (const char *prefix : {"optKeyless", "optRingThru", "opt911"}) {
            const bool enabled = control<QRadioButton>((QByteArray(prefix) + "Enabled").constData())->isChecked();
            const bool disabled = control<QRadioButton>((QByteArray(prefix) + "Disabled").constData())->isChecked();
            shown += enabled == disabled ? '?' : enabled ? 'E' : 'D';
        }
        return shown;
    }
    // This reads the table straight from the database file, bypassing the screen. Comparing it
    // before and after an action proves whether anything was stored.
    QList<QStringList> settingsRows() { return tableRows(app::session().DatabasePath, db::settingsTableName(kBuilding)); }

    // settle lets the show and load events run before the screen is looked up.
    void showScreen()
    {
        app::screens().show(app::ScreenId::Settings);
        settle();
        QVERIFY(screen());
    }
    // A hidden or disabled control fails the test here instead of ignoring the click quietly.
    void click(QAbstractButton *button)
    {
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
        // A stretched option button takes clicks only on its circle and caption.
        const QPoint where = qobject_cast<QRadioButton *>(button) ? QPoint(8, button->height() / 2) : QPoint();
        // A null QPoint makes QTest click at the widget's centre. Option buttons get a point near
        // their left edge instead.
        QTest::mouseClick(button, Qt::LeftButton, {}, where);
        settle();
    }
    // Clearing and then typing key by key runs the box's key and length rules on each character,
    // as a user would.
    void type(const QString &name, const QString &text)
    {
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }
    // The text goes to the clipboard and arrives with Ctrl+V. The tests show that pasted text
    // meets only the length rule.
    void paste(const QString &name, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box(name), Qt::Key_V, Qt::ControlModifier);
    }
    // The simulator opens a pseudo-terminal and returns its device path, or an empty string with
    // the error filled in. TARVIX_COMM1 and CommPort 1 then point the program's port 1 at that
    // device.
    void startSimulator(sim::Options options = {})
    {
        simulator = std::make_unique<sim::Simulator>(options);
        QString error;
        const QString device = simulator->start(&error);
        QVERIFY2(!device.isEmpty(), qPrintable(error));
        qputenv("TARVIX_COMM1", device.toUtf8());
        app::session().CommPort = 1;
    }
    // Connect pressed on this screen, then on the connection screen, which returns here.
    void connectThroughTheScreens()
    {
        // This click moves to the connection screen, whose own Connect button performs the
        // handshake and returns to settings.
        click(control("cmdConnect"));
        auto *connection = app::screens().find(app::ScreenId::Connect);
        QVERIFY(connection && connection->isVisible());
        click(connection->findChild<QPushButton *>("cmdConnect"));
        QVERIFY(app::session().Connected);
        QVERIFY(screen()->isVisible());
    }
    // The port opened without a handshake, for a controller that never answers.
    void openLineWithoutHandshake()
    {
        // The port is opened directly rather than through the connection screen's Connect button,
        // so no handshake is sent. Marking the session connected and calling showConnected still
        // enables Write.
        auto *connection = app::screens().show(app::ScreenId::Connect);
        comm::ControllerLink &line = static_cast<comm::frmConnect *>(connection)->line();
        line.SetPort(1);
        line.SetLineSettings(comm::kLineSettings);
        line.Open();
        QVERIFY(line.IsOpen());
        // The connection screen is hidden so that settings is the screen being driven.
        connection->hide();
        app::session().Connected = true;
        screen()->showConnected();
    }
    // The first recorded command is the handshake sent by connecting, so dropping it leaves only
    // what this screen sent.
    QList<QByteArray> commandsAfterHandshake() { return simulator->commands().mid(1); }

private Q_SLOTS:
    // Scaling line timeouts to a tenth keeps the silent and hung-up cases quick.
    void initTestCase() { comm::setTimeoutScaleForTests(0.1); }

    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        fx->addBuilding(kBuilding);
        app::session().BuildingName = kBuilding;
        auto &registry = app::screens();
        registry.registerScreen(app::ScreenId::Settings, [] { return new settings::frmSettings; });
        registry.registerScreen(app::ScreenId::Compare, [] { return new comm::frmCompare; });
        registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
        registry.registerScreen(app::ScreenId::NotFound, [] { return new comm::frmNotFound; });
        registry.registerScreen(app::ScreenId::TenantList, [] { return new StandIn(app::ScreenId::TenantList); });
        registry.registerScreen(app::ScreenId::TransmitTenants,
                                [] { return new StandIn(app::ScreenId::TransmitTenants); });
    }
    // The empty path stops any trace started by the adapter test. The environment variable is
    // removed so the next test sets its own device.
    void cleanup()
    {
        comm::startTrace(QString());
        fx.reset();
        simulator.reset();
        qunsetenv("TARVIX_COMM1");
    }

    // A new building's table loads as relay times 05, relay code 72, PBX (none), call time 40,
    // security code 502917, every facility code 000 and switches EDE. While not connected, Connect
    // is offered, Write is disabled and the Tarvix memory choice is hidden.
    void loadShowsTheTableNotConnected()
    {
        showScreen();
        QCOMPARE(screen()->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(control<QLabel>("lblLocationInfo")->text(), kBuilding);
        QCOMPARE(app::session().CurrentScreen, QStringLiteral("Settings"));
        QStringList expected{"05", "05", "05", "05", "72", "(none)", "40", "502917"};
        expected += QStringList(16, "000");
        QCOMPARE(boxTexts(), expected);
        QCOMPARE(switches(), QStringLiteral("EDE"));
        QVERIFY(control<QRadioButton>("optDatabase")->isChecked());
        QVERIFY(control("cmdConnect")->isVisible());
        QVERIFY(!control<QLabel>("lblConnected")->isVisible());
        QVERIFY(!control("cmdWrite")->isEnabled());
        QVERIFY(!control<QRadioButton>("optTarvix")->isVisible());
        QVERIFY(fx->seam.messages.isEmpty());

        // Tab goes through the 24 boxes in their order.
        QStringList order;
        // The loop walks the focus chain from the first box and counts only line edits, so buttons
        // and labels in between are skipped.
        for (QWidget *w = box("txtRelayTime1"); order.size() < 24; w = w->nextInFocusChain())
            if (qobject_cast<QLineEdit *>(w))
                order << w->objectName();
        QCOMPARE(order, allBoxes());
        // Facility codes in 2 by 2 blocks: entry points 1 and 2 side by side above 3 and 4.
        const auto at = [&](const char *name) { return control<QLabel>(name)->mapTo(screen(), QPoint()); };
        QCOMPARE(at("lblEntryPoint1").y(), at("lblEntryPoint2").y());
        QVERIFY(at("lblEntryPoint2").x() > at("lblEntryPoint1").x());
        // The third block starts below the last box of entry point 1, so the blocks stack two
        // above two.
        QVERIFY(at("lblEntryPoint3").y() > box("txtFacility14")->mapTo(screen(), QPoint()).y());
        QCOMPARE(at("lblEntryPoint3").x(), at("lblEntryPoint1").x());
        // A buddy means the label's shortcut moves focus into that box.
        QCOMPARE(control<QLabel>("lblEntryPoint4")->buddy(), box("txtFacility41"));
        QCOMPARE(control<QLabel>("lblSecurityCode")->buddy(), box("txtSecurityCode"));
        QStringList menu;
        // Separators are recorded as "-" so the comparison also checks where the separator sits.
        for (QAction *action : screen()->findChild<QMenu *>("mnuFile")->actions())
            menu << (action->isSeparator() ? "-" : action->objectName());
        QCOMPARE(menu, (QStringList{"mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "-", "mnuFilePrint", "mnuFileExit"}));
    }

    // Two ways the table can fail to load: an unparsable value, or no table at all.
    void unreadableTableEndsTheProgram_data()
    {
        QTest::addColumn<QString>("switchText"); // empty: the building has no settings table
        QTest::newRow("switch row not a number") << "on";
        QTest::newRow("no settings table") << "";
    }
    void unreadableTableEndsTheProgram()
    {
        QFETCH(QString, switchText);
        // No table was ever made for this other building, so loading has nothing to read.
        if (switchText.isEmpty()) {
            app::session().BuildingName = "Elm Court";
        } else {
            // Moving next nine times from the first row reaches index 9, the row this case calls
            // the switch row. Its column 1 is then overwritten with text.
            auto database = db::Database::open(app::session().DatabasePath);
            auto rows = database->openRecordset(db::settingsTableName(kBuilding));
            for (int i = 0; i < 9; ++i)
                rows->moveNext();
            rows->edit();
            rows->setValue(1, switchText);
            rows->update();
        }
        app::screens().show(app::ScreenId::Settings);
        settle();
        // Either failure shows a single critical message, and the fixture records that the program
        // ended.
        QCOMPARE(fx->seam.texts(), (QStringList{"No Data Base Available"}));
        QCOMPARE(fx->seam.messages.first().icon, ui::Icon::Critical);
        QVERIFY(fx->seam.ended);
    }

    // There is one row per box, with its maximum length, its key message and its length message.
    // All sixteen facility codes share the three-digit rule.
    void keyAndLengthRulesOnEveryBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("keyMessage");
        QTest::addColumn<QString>("lengthMessage");
        for (int i = 1; i <= 4; ++i)
            QTest::addRow("txtRelayTime%d", i) << QStringLiteral("txtRelayTime%1").arg(i) << 2 << kDigitMessage
                                               << "The relay activation time cannot be more than two digits long";
        QTest::newRow("txtRelayCode") << "txtRelayCode" << 2 << kDigitMessage
                                      << "The relay activation code cannot be more than two digits long";
        QTest::newRow("txtPBXNumber") << "txtPBXNumber" << 3 << "This digit must be a number from 0 - 9, or * or #"
                                      << "The PBX number cannot be more than three digits long";
        QTest::newRow("txtMaxCallTime") << "txtMaxCallTime" << 2 << kDigitMessage
                                        << "The maximum call time cannot be more than two digits long";
        QTest::newRow("txtSecurityCode") << "txtSecurityCode" << 6 << kDigitMessage
                                         << "The security code cannot be more than six digits long";
        for (int entryPoint = 1; entryPoint <= 4; ++entryPoint)
            for (int code = 1; code <= 4; ++code)
                QTest::addRow("txtFacility%d%d", entryPoint, code)
                    << QStringLiteral("txtFacility%1%2").arg(entryPoint).arg(code) << 3 << kDigitMessage
                    << "The facility code cannot be more than three digits long";
    }
    // Typing "7a" and then Enter gives two key messages, keeps "7" and leaves focus in the box.
    // Backspace must still work. Star and hash are refused except in the PBX number. One digit
    // over the maximum gives one length message and is dropped. A long paste is cut to the maximum
    // with a single message.
    void keyAndLengthRulesOnEveryBox()
    {
        QFETCH(QString, name);
        QFETCH(int, maximum);
        QFETCH(QString, keyMessage);
        QFETCH(QString, lengthMessage);
        showScreen();
        QLineEdit *b = box(name);
        type(name, "7a");
        QTest::keyClick(b, Qt::Key_Return); // the old key rule saw Enter too
        QCOMPARE(fx->seam.texts(), (QStringList{keyMessage, keyMessage}));
        QCOMPARE(b->text(), QStringLiteral("7"));
        QCOMPARE(screen()->focusWidget(), b);

        fx->seam.clear();
        QTest::keyClick(b, Qt::Key_Backspace);
        QCOMPARE(b->text(), QString());
        const bool pbx = name == "txtPBXNumber";
        QTest::keyClicks(b, "*#");
        QCOMPARE(b->text(), pbx ? QStringLiteral("*#") : QString()); // star and hash in the PBX number only
        QCOMPARE(fx->seam.messages.size(), pbx ? 0 : 2);

        fx->seam.clear();
        b->clear();
        // One digit more than allowed: for a maximum of 6 this is "1234567", and "123456" stays in
        // the box.
        const QString digits = QStringLiteral("1234567").left(maximum + 1);
        QTest::keyClicks(b, digits);
        QCOMPARE(fx->seam.texts(), (QStringList{lengthMessage}));
        QCOMPARE(b->text(), digits.left(maximum));

        fx->seam.clear();
        b->clear();
        // All eight pasted characters exceed every maximum. The security code keeps "987654", and
        // a relay time keeps "98".
        paste(name, "98765432");
        QCOMPARE(fx->seam.texts(), (QStringList{lengthMessage}));
        QCOMPARE(b->text(), QStringLiteral("98765432").left(maximum));
        QCOMPARE(screen()->focusWidget(), b);
    }

    // The key rule is skipped for pasted text. "(none)" is six characters in a three-character
    // box, yet it stays whole, because it is the text the screen uses for an empty PBX number.
    void pastedTextMeetsOnlyTheLengthRule()
    {
        showScreen();
        box("txtRelayTime1")->clear();
        paste("txtRelayTime1", "ab"); // not refused until Write
        box("txtPBXNumber")->clear();
        paste("txtPBXNumber", "(none)");
        QCOMPARE(fx->seam.texts(), QStringList());
        QCOMPARE(box("txtRelayTime1")->text(), QStringLiteral("ab"));
        QCOMPARE(box("txtPBXNumber")->text(), QStringLiteral("(none)")); // never cut
    }

    // SW1 carries sixteen three-digit facility codes, 48 digits in all. SW2 carries relay times 8,
    // relay code 2, call time 2, PBX 3, security code 6 and switches 3. The default "(none)" goes
    // out as "000", and EDE goes out as "101". The stored rows are unchanged, and the reply is
    // kept as LastReply.
    void writeSendsTheDefaults()
    {
        startSimulator();
        showScreen();
        const QList<QStringList> before = settingsRows();
        connectThroughTheScreens();
        QVERIFY(!control("cmdConnect")->isVisible());
        QVERIFY(control<QLabel>("lblConnected")->isVisible());
        QVERIFY(control<QRadioButton>("optTarvix")->isVisible());
        // Filling the simulator's memory with "111" first means the memory can match a new
        // controller only if SW1 overwrote it.
        simulator->memory().facilityCodes.fill("111"); // so the write shows in the memory
        click(control("cmdWrite"));
        QCOMPARE(commandsAfterHandshake(), (QList<QByteArray>{"SW1" + QByteArray(48, '0'),
                                                               "SW2" "05050505" "72" "40" "000" "502917" "101"}));
        // Matching a new controller's memory shows that the database defaults are the controller's
        // own defaults.
        QCOMPARE(simulator->memory(), sim::Memory::newController());
        QCOMPARE(fx->seam.texts(), (QStringList{"Your data was transferred successfully"}));
        QCOMPARE(settingsRows(), before);
        QCOMPARE(app::session().LastReply, QStringLiteral("OK\r"));
        QVERIFY(control<QLabel>("lblConnected")->isVisible()); // reloaded, still connected
    }

    // A typed 0 in the relay code or PBX is sent as ':', and the field is filled on the right with
    // '0'. So PBX "90" becomes "9:0", PBX "0" becomes ":00" and relay code "0" becomes ":0". Relay
    // times and call time are padded on the left: "5" becomes "05". The security code's zeros are
    // sent unchanged.
    void writeEncodesStoresAndReadsBack_data()
    {
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QString>("switchClicks"); // option buttons clicked before Write
        QTest::addColumn<QByteArray>("message2");
        QTest::addColumn<QStringList>("shown"); // relay times, relay code, PBX, call time, security code after
        QTest::addColumn<QByteArray>("memoryPbx");
        QTest::newRow("relay times padded")
            << Edits{{"txtRelayTime1", "5"}, {"txtRelayTime2", "10"}, {"txtRelayTime3", "7"}, {"txtRelayTime4", "99"}}
            << "" << QByteArray("SW2" "05100799" "72" "40" "000" "502917" "101")
            << QStringList{"05", "10", "07", "99", "72", "(none)", "40", "502917"} << QByteArray("000");
        QTest::newRow("relay code 0") << Edits{{"txtRelayCode", "0"}} << ""
                                      << QByteArray("SW2" "05050505" ":0" "40" "000" "502917" "101")
                                      << QStringList{"05", "05", "05", "05", "0", "(none)", "40", "502917"}
                                      << QByteArray("000");
        QTest::newRow("relay code 00") << Edits{{"txtRelayCode", "00"}} << ""
                                       << QByteArray("SW2" "05050505" "::" "40" "000" "502917" "101")
                                       << QStringList{"05", "05", "05", "05", "00", "(none)", "40", "502917"}
                                       << QByteArray("000");
        QTest::newRow("relay code 10, PBX 90")
            << Edits{{"txtRelayCode", "10"}, {"txtPBXNumber", "90"}} << ""
            << QByteArray("SW2" "05050505" "1:" "40" "9:0" "502917" "101")
            << QStringList{"05", "05", "05", "05", "10", "90", "40", "502917"} << QByteArray("9:0");
        QTest::newRow("PBX left empty") << Edits{{"txtPBXNumber", ""}} << ""
                                        << QByteArray("SW2" "05050505" "72" "40" "000" "502917" "101")
                                        << QStringList{"05", "05", "05", "05", "72", "(none)", "40", "502917"}
                                        << QByteArray("000");
        QTest::newRow("PBX 0") << Edits{{"txtPBXNumber", "0"}} << ""
                               << QByteArray("SW2" "05050505" "72" "40" ":00" "502917" "101")
                               << QStringList{"05", "05", "05", "05", "72", "0", "40", "502917"} << QByteArray(":00");
        QTest::newRow("PBX *0#, call time 0, security code with zeros")
            << Edits{{"txtPBXNumber", "*0#"}, {"txtMaxCallTime", "0"}, {"txtSecurityCode", "100200"}} << ""
            << QByteArray("SW2" "05050505" "72" "00" "*:#" "100200" "101")
            << QStringList{"05", "05", "05", "05", "72", "*0#", "00", "100200"} << QByteArray("*:#");
        QTest::newRow("all switches enabled")
            << Edits{} << "optRingThruEnabled" << QByteArray("SW2" "05050505" "72" "40" "000" "502917" "111")
            << QStringList{"05", "05", "05", "05", "72", "(none)", "40", "502917"} << QByteArray("000");
        QTest::newRow("all switches disabled")
            << Edits{} << "optKeylessDisabled opt911Disabled"
            << QByteArray("SW2" "05050505" "72" "40" "000" "502917" "000")
            << QStringList{"05", "05", "05", "05", "72", "(none)", "40", "502917"} << QByteArray("000");
    }
    // Every case also sets facility 11 to "000" and facility 44 to "255", so SW1 is 45 zeros
    // followed by 255. After Write, the screen reloads from the database. Reading the controller
    // then sends SR1 and SR2 and must show the same texts and switches without touching the rows.
    void writeEncodesStoresAndReadsBack()
    {
        QFETCH(Edits, edits);
        QFETCH(QString, switchClicks);
        QFETCH(QByteArray, message2);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, memoryPbx);
        startSimulator();
        showScreen();
        connectThroughTheScreens();
        for (const auto &[name, text] : edits)
            type(name, text);
        type("txtFacility11", "000");
        type("txtFacility44", "255");
        for (const QString &option : switchClicks.split(' ', Qt::SkipEmptyParts))
            click(control<QRadioButton>(option.toLatin1().constData()));
        QVERIFY(fx->seam.messages.isEmpty());
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), (QStringList{"Your data was transferred successfully"}));
        QCOMPARE(commandsAfterHandshake(), (QList<QByteArray>{"SW1" + QByteArray(45, '0') + "255", message2}));
        QCOMPARE(simulator->memory().pbxNumber, memoryPbx);

        // The reloaded screen shows what the database now holds.
        QStringList expected = shown;
        expected += QStringList(15, "000");
        expected += "255";
        QCOMPARE(boxTexts(), expected);
        const QString switchesShown = switches();
        const QList<QStringList> rows = settingsRows();
        // Column 1 holds the value. Rows 4 and 5 are the relay code and PBX number, matching their
        // positions in shown.
        QCOMPARE(rows[5][1], shown[5]); // "(none)" stored for an empty PBX box
        QCOMPARE(rows[4][1], shown[4]); // the relay code as typed

        // Reading the controller back shows the same values.
        fx->seam.clear();
        click(control<QRadioButton>("optTarvix"));
        QVERIFY(fx->seam.messages.isEmpty());
        QCOMPARE(boxTexts(), expected);
        QCOMPARE(switches(), switchesShown);
        // The first two commands after the handshake are SW1 and SW2, so the reads start at index
        // 2.
        QCOMPARE(commandsAfterHandshake().mid(2), (QList<QByteArray>{"SR1", "SR2"}));
        QCOMPARE(settingsRows(), rows);
    }

    // The last column is the box's text after the message. A facility code over 255 is cleared,
    // while too-short or empty entries are kept for correcting.
    void writeRefusalsSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left"); // the box's text after the message
        QTest::newRow("facility 256") << "txtFacility32" << "256" << false
                                      << "The Facility Code must be a number between 0 and 255" << "";
        QTest::newRow("facility 25") << "txtFacility13" << "25" << false << "The Facility Code must be three digits long"
                                     << "25";
        QTest::newRow("five-digit security code") << "txtSecurityCode" << "12345" << false
                                                  << "The Security Code must be six digits long" << "12345";
        QTest::newRow("empty relay time") << "txtRelayTime4" << "" << false
                                          << "There is no entry for Entry Point 4 Relay Activation Time" << "";
        QTest::newRow("pasted letters in the call time") << "txtMaxCallTime" << "4x" << true << kDigitMessage << "4x";
    }
    // Relay time 1 gets "5" before the faulty box is filled, so the check shows that padding
    // happens even when a later box stops the write. Each refusal shows one message, focuses the
    // offending box, sends nothing and stores nothing.
    void writeRefusalsSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, message);
        QFETCH(QString, left);
        startSimulator();
        showScreen();
        connectThroughTheScreens();
        const QList<QStringList> before = settingsRows();
        type("txtRelayTime1", "5");
        box(name)->clear();
        // Letters can reach Write only by pasting, since typing them is refused key by key.
        pasted ? paste(name, typed) : QTest::keyClicks(box(name), typed);
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), QStringList{message});
        QCOMPARE(box(name)->text(), left);
        QCOMPARE(screen()->focusWidget(), box(name));
        QCOMPARE(box("txtRelayTime1")->text(), QStringLiteral("05")); // the padding stays
        QCOMPARE(commandsAfterHandshake(), QList<QByteArray>());
        QCOMPARE(settingsRows(), before);
    }

    // wrongReply replaces the simulator's answer. failAfter set to 2 lets SW1 be acknowledged and
    // not SW2. When SW1's reply is wrong, SW2 is never sent, so sent is 1.
    void unverifiedWritesLeaveTheDatabase_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("wrongReply");
        QTest::addColumn<int>("failAfter");
        QTest::addColumn<int>("sent"); // write messages the controller received
        QTest::newRow("OK without CR") << std::optional<QByteArray>("OK") << -1 << 1;
        QTest::newRow("lower case") << std::optional<QByteArray>("ok\r") << -1 << 1;
        QTest::newRow("SW1 acknowledged, SW2 not") << std::optional<QByteArray>() << 2 << 2;
    }
    // An unverified write leaves the screen as edited, without a reload: facility 11 keeps "123"
    // and relay time 2 shows the padded "09". The controller still took message 1, and Write stays
    // enabled for another try.
    void unverifiedWritesLeaveTheDatabase()
    {
        QFETCH(std::optional<QByteArray>, wrongReply);
        QFETCH(int, failAfter);
        QFETCH(int, sent);
        startSimulator({.wrongReply = wrongReply, .failAfter = failAfter});
        showScreen();
        connectThroughTheScreens();
        const QList<QStringList> before = settingsRows();
        type("txtFacility11", "123");
        type("txtRelayTime2", "9");
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), QStringList{kNotVerified});
        QCOMPARE(commandsAfterHandshake().size(), sent);
        QCOMPARE(settingsRows(), before);
        QCOMPARE(box("txtFacility11")->text(), QStringLiteral("123")); // not reloaded
        QCOMPARE(box("txtRelayTime2")->text(), QStringLiteral("09"));
        QCOMPARE(simulator->memory().facilityCodes[0], QByteArray("123")); // the controller took message 1
        QVERIFY(control("cmdWrite")->isEnabled());
    }

    // With no replies at all, Write reports not verified and keeps no serial data. Reading shows
    // empty boxes and all switches Disabled. Database Memory restores the stored values. Both
    // actions go to the history: two entries, the read listed first as not responding.
    void silentControllerOnWriteAndRead()
    {
        startSimulator({.silent = true});
        showScreen();
        openLineWithoutHandshake();
        const QList<QStringList> before = settingsRows();
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), QStringList{kNotVerified});
        QCOMPARE(screen()->strSerialData, QString());
        QCOMPARE(settingsRows(), before);

        fx->seam.clear();
        click(control<QRadioButton>("optTarvix"));
        QVERIFY(fx->seam.messages.isEmpty());
        // One choice of memory at a time, whatever else shares its window.
        QVERIFY(control<QRadioButton>("optTarvix")->isChecked());
        QVERIFY(!control<QRadioButton>("optDatabase")->isChecked());
        // Each memory or switch choice belongs to its own exclusive group of exactly two buttons,
        // so choices in one window do not clear each other.
        for (const char *option : {"optTarvix", "optKeylessEnabled", "optRingThruEnabled", "opt911Enabled"}) {
            const QButtonGroup *group = control<QRadioButton>(option)->group();
            QVERIFY2(group && group->exclusive() && group->buttons().size() == 2, option);
        }
        QCOMPARE(boxTexts(), QStringList(24, ""));
        QCOMPARE(switches(), QStringLiteral("DDD"));
        QCOMPARE(settingsRows(), before);

        click(control<QRadioButton>("optDatabase"));
        QCOMPARE(box("txtSecurityCode")->text(), QStringLiteral("502917"));
        QCOMPARE(switches(), QStringLiteral("EDE"));
        QVERIFY(control<QRadioButton>("optDatabase")->isChecked());
        QVERIFY(control("cmdWrite")->isEnabled()); // still connected

        // The history does not call a read that brought nothing complete.
        const QList<history::Entry> entries =
            history::HistoryStore(*db::Database::open(app::session().DatabasePath)).entries(kBuilding).entries;
        QCOMPARE(entries.size(), 2);
        QCOMPARE(int(entries.first().direction), int(history::Direction::Read)); // newest first
        QCOMPARE(int(entries.first().result), int(history::Result::NotResponding));
    }

    // A controller that differs in one setting: Compare after the read shows
    // that one, and Database Memory takes the offer of Compare away again.
    void compareShowsTheSettingThatDiffers()
    {
        // relayTimes index 1 is entry point 2, so the only difference is that relay time, shown as
        // 05 to 09. Compare stays disabled until a read and is disabled again by Database Memory.
        // The write that follows adds a second history entry.
        sim::Memory memory = sim::Memory::newController();
        memory.relayTimes[1] = "09";
        startSimulator({.memory = memory});
        showScreen();
        connectThroughTheScreens();
        QVERIFY(!control("cmdCompare")->isEnabled());
        click(control<QRadioButton>("optTarvix"));
        click(control("cmdCompare"));
        auto *window = app::screens().find<comm::frmCompare>(app::ScreenId::Compare);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->findChild<QLabel *>("lblCount")->text(), QStringLiteral("1 difference"));
        QCOMPARE(reports::differenceLines(comm::frmCompare::shownComparison()),
                 (QStringList{"Entry Point 2 relay time: 05 \u2192 09"}));
        click(control<QRadioButton>("optDatabase"));
        QVERIFY(!control("cmdCompare")->isEnabled());

        click(control("cmdWrite"));
        const auto entries =
            history::HistoryStore(*db::Database::open(app::session().DatabasePath)).entries(kBuilding).entries;
        QCOMPARE(entries.size(), 2);
        // Each entry signed by who made it.
        QCOMPARE(history::historyLine(entries[0]).mid(18),
                 history::personText(entries[0]) + "  " + kBuilding + "  settings  write  verified  Comm 1");
        QCOMPARE(history::historyLine(entries[1]).mid(18),
                 history::personText(entries[1]) + "  " + kBuilding + "  settings  read  complete  Comm 1");
        QCOMPARE(entries[0].user, history::systemUserName());
        QCOMPARE(entries[0].values[1], QStringLiteral("SW2" "05050505" "72" "40" "000" "502917" "101")); // as sent
    }

    // On read, ':' shows as 0, so "1:" becomes "10" and "120:45" becomes "120045". The PBX "900"
    // shows as "9", without its padding. Switches " 11" show as DEE. The database rows are not
    // changed by reading.
    void readShowsTheControllerMemory()
    {
        sim::Memory memory = sim::Memory::newController();
        memory.facilityCodes[5] = "042";
        memory.relayTimes = {"01", "02", "03", "04"};
        memory.relayCode = "1:";     // read as "1A"
        memory.pbxNumber = "900";
        memory.maxCallTime = "00";
        memory.securityCode = "120:45"; // read as "12AA45"
        memory.switches = " 11";        // a blank reads Disabled
        startSimulator({.memory = memory});
        showScreen();
        connectThroughTheScreens();
        const QList<QStringList> before = settingsRows();
        click(control<QRadioButton>("optTarvix"));
        QVERIFY(fx->seam.messages.isEmpty());
        QStringList expected{"01", "02", "03", "04", "10", "9", "00", "120045"};
        expected += QStringList(16, "000");
        // Index 8 + 5 is txtFacility22, entry point 2 code 2, matching facilityCodes[5].
        expected[8 + 5] = "042";
        QCOMPARE(boxTexts(), expected);
        QCOMPARE(switches(), QStringLiteral("DEE"));
        QCOMPARE(screen()->strSerialData.size(), 25);
        QCOMPARE(settingsRows(), before);

        // Database Memory puts back the stored relay code, facility code and switches.
        click(control<QRadioButton>("optDatabase"));
        QCOMPARE(box("txtRelayCode")->text(), QStringLiteral("72"));
        QCOMPARE(box("txtFacility22")->text(), QStringLiteral("000"));
        QCOMPARE(switches(), QStringLiteral("EDE"));
    }

    // The first read is answered for SR1 and then the line hangs up. The message is shown, but the
    // program goes on, the port closes and Connect is offered. A write on a failing line instead
    // shows a critical error and ends the program, storing nothing.
    void lineFailures()
    {
        // The line goes away after "SR1" is answered: the facility codes keep
        // what was read, the rest what they had.
        sim::Memory memory = sim::Memory::newController();
        memory.facilityCodes.fill("007");
        startSimulator({.hangupAfter = 2, .memory = memory});
        showScreen();
        connectThroughTheScreens();
        type("txtRelayCode", "9");
        click(control<QRadioButton>("optTarvix"));
        QCOMPARE(fx->seam.texts(), QStringList{"The Tarvix is not responding"});
        QCOMPARE(box("txtFacility44")->text(), QStringLiteral("007"));
        QCOMPARE(box("txtRelayCode")->text(), QStringLiteral("9"));
        QVERIFY(!fx->seam.ended);
        // The port is closed, and the screen offers Connect, not Write.
        QVERIFY(!comm::frmConnect::connectedLine()->IsOpen());
        QVERIFY(control("cmdConnect")->isVisible() && !control("cmdWrite")->isEnabled());

        // A write whose line fails ends the program; the database keeps its rows.
        startSimulator({.hangupAfter = 2});
        connectThroughTheScreens();
        fx->seam.clear();
        const QList<QStringList> before = settingsRows();
        click(control("cmdWrite"));
        QCOMPARE(fx->seam.texts(), QStringList{"There was an error in transferring your data"});
        QCOMPARE(fx->seam.messages.first().icon, ui::Icon::Critical);
        QVERIFY(fx->seam.ended);
        QCOMPARE(settingsRows(), before);
    }

    // The adapter pulled while the screen stands connected after a read: one
    // message, the port closed, Connect offered, and the program at rest (the
    // vanished device does not report itself again and again).
    void anAdapterPulledWhileIdle()
    {
        // A trace file is started so that any repeated failure reports on the vanished device
        // would make it grow.
        startSimulator();
        const QString tracePath = fx->path("trace.txt");
        QVERIFY(comm::startTrace(tracePath));
        showScreen();
        connectThroughTheScreens();
        click(control<QRadioButton>("optTarvix"));
        QVERIFY(fx->seam.messages.isEmpty());
        comm::ControllerLink &line = *comm::frmConnect::connectedLine();
        // The spy counts every lineFailed signal from the connected line.
        QSignalSpy failures(&line, &comm::ControllerLink::lineFailed);
        simulator.reset(); // the device goes away
        // QTRY waits until the failure has been noticed and reported.
        QTRY_COMPARE(fx->seam.texts(), QStringList{"The Tarvix is not responding"});
        QVERIFY(!line.IsOpen());
        QVERIFY(control("cmdConnect")->isVisible());
        QVERIFY(!control<QLabel>("lblConnected")->isVisible());
        QVERIFY(!control("cmdWrite")->isEnabled());
        const qsizetype failed = failures.size();
        const qint64 traced = QFileInfo(tracePath).size();
        // During this 300 ms wait, the signal count, the trace file size and the message count
        // must all stay the same.
        QTest::qWait(300);
        QCOMPARE(failures.size(), failed);
        QCOMPARE(QFileInfo(tracePath).size(), traced);
        QCOMPARE(fx->seam.texts().size(), 1);
    }

    // Back goes to the tenant list when not connected and to tenant transmission when connected,
    // closing settings either way. Exit while connected sends BY as the first command after the
    // handshake and closes both settings and the connection screen.
    void backAndExitFollowTheConnection()
    {
        showScreen();
        click(control("cmdBack"));
        QVERIFY(!screen());
        QVERIFY(app::screens().find(app::ScreenId::TenantList));

        startSimulator();
        showScreen();
        connectThroughTheScreens();
        click(control("cmdBack"));
        QVERIFY(!screen());
        QVERIFY(app::screens().find(app::ScreenId::TransmitTenants));

        showScreen();
        QVERIFY(control<QLabel>("lblConnected")->isVisible());
        click(control("cmdExit"));
        // Exit's command and the screen closing happen after the click returns, so both are
        // polled.
        QTRY_COMPARE(simulator->commands().value(1), QByteArray("BY"));
        QTRY_VERIFY(!screen());
        QVERIFY(!app::screens().find(app::ScreenId::Connect));
    }
};

// main calls this after the rules test and adds the qExec results together as its exit code.
int runSettingsScreenTest(int argc, char **argv)
{
    SettingsScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmsettings.moc"
