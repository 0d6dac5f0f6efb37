// The line to the controller on a real pseudo-terminal, with the simulator at
// the other end: the reply framing, the connection screen's direct and modem
// paths and their refusals, the comm port dialogs and the end of a session.
#include "app/appfolder.h"
#include "app/setupfile.h"
#include "link/exchange.h"
#include "link/frmcommport.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "link/serialtrace.h"
#include "sim/simulator.h"
#include "support/appfixture.h"
#include "support/personinput.h"

#include <QComboBox>
#include <QEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testsupport::AppFixture;
using testsupport::settle;

namespace {

// A data screen that asks for the connection, as the real ones do.
class CallingScreen final : public app::Screen {
public:
    // Each instance carries a button named cmdConnect whose presses go to a static counter, so a
    // test can tell whether Retry on the not-found screen pressed the calling screen's Connect.
    explicit CallingScreen(app::ScreenId id) : app::Screen(id)
    {
        auto *button = new QPushButton(QStringLiteral("Connect"), this);
        button->setObjectName(QStringLiteral("cmdConnect"));
        connect(button, &QPushButton::clicked, [] { ++connectPresses; });
    }
    void load() override {}
    // Counts the handovers after a connection succeeds; a successful Connect is expected to call
    // this exactly once on the caller.
    void showConnected() override { ++connectedShown; }
    // Static so the count survives the screen being created and destroyed by the registry; init
    // sets both counters back to zero for every test.
    static inline int connectPresses = 0;
    static inline int connectedShown = 0;
};

// Marks a data row whose typed port is refused; no row expects the lowest int to be stored as a
// port number.
constexpr int kRefused = std::numeric_limits<int>::min();

// A file that cannot be opened reads as an empty array, so a comparison against it fails instead
// of throwing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class LinkTest : public QObject {
    Q_OBJECT
private:
    // Made fresh in init and dropped in cleanup, so no test sees another's session, screens or
    // messages.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<sim::Simulator> simulator;

    // Each call replaces any earlier simulator, whose destruction ends its device. The device path
    // is exported under TARVIX_COMM1 and port 1 is chosen, so the link opens the pseudo-terminal.
    // A failed start returns only from this helper, and the test goes on without a device.
    void startSimulator(sim::Options options = {})
    {
        simulator = std::make_unique<sim::Simulator>(options);
        QString error;
        const QString device = simulator->start(&error);
        QVERIFY2(!device.isEmpty(), qPrintable(error));
        qputenv("TARVIX_COMM1", device.toUtf8());
        app::session().CommPort = 1;
    }
    // Null once the registry has unloaded the screen; several tests use that to check that the
    // screen has gone.
    comm::frmConnect *connectScreen()
    {
        return app::screens().find<comm::frmConnect>(app::ScreenId::Connect);
    }
    // Finds a widget on the connection screen by object name; QPushButton is the default type.
    template <class T = QPushButton> T *control(const char *name) { return connectScreen()->findChild<T *>(name); }
    // settle lets the events queued by the click run before the test looks at the result.
    void pressConnect()
    {
        QTest::mouseClick(control("cmdConnect"), Qt::LeftButton);
        settle();
    }

private Q_SLOTS:
    // Shrinks the link's waits to a tenth. Tests that time a wait compare against comm::scaled
    // values, so their bounds follow the same scale.
    void initTestCase() { comm::setTimeoutScaleForTests(0.1); }

    // Registration happens per test because the fixture, and with it the registry, is new each
    // time. Settings and TenantList stand in as calling screens.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        CallingScreen::connectPresses = CallingScreen::connectedShown = 0;
        auto &registry = app::screens();
        registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
        registry.registerScreen(app::ScreenId::NotFound, [] { return new comm::frmNotFound; });
        registry.registerScreen(app::ScreenId::CommPort, [] { return new comm::frmCommPort; });
        registry.registerScreen(app::ScreenId::Settings, [] { return new CallingScreen(app::ScreenId::Settings); });
        registry.registerScreen(app::ScreenId::TenantList, [] { return new CallingScreen(app::ScreenId::TenantList); });
    }
    // Clearing TARVIX_COMM1 keeps a later test from opening a device path left by this one.
    void cleanup()
    {
        comm::startTrace(QString());
        fx.reset();
        simulator.reset();
        qunsetenv("TARVIX_COMM1");
    }

    // The environment variable overrides the port's device; without it, port 7 maps to /dev/ttyS6,
    // one below the port number. Line settings need four comma fields: a numeric baud rate and a
    // known parity letter. The dial string drops spaces and dashes but keeps commas. The handshake
    // allows characters before "OK\r", but it needs upper case and the carriage return.
    void portNamesAndLineSettings()
    {
        qputenv("TARVIX_COMM7", "/dev/ttyUSB0");
        QCOMPARE(comm::deviceForCommPort(7), QStringLiteral("/dev/ttyUSB0"));
        qunsetenv("TARVIX_COMM7");
        QCOMPARE(comm::deviceForCommPort(7), QStringLiteral("/dev/ttyS6"));
        const auto settings = comm::parseLineSettings("9600,n,8,1");
        QVERIFY(settings && settings->baud == 9600 && settings->parity == 'n' && settings->dataBits == 8 &&
                settings->stopBits == 1);
        QVERIFY(!comm::parseLineSettings("9600,x,8,1"));
        QVERIFY(!comm::parseLineSettings("fast,n,8,1"));
        QVERIFY(!comm::parseLineSettings("9600,n,8"));
        QCOMPARE(comm::dialString("  9,5-1 "), QStringLiteral("9,51"));
        QVERIFY(comm::handshakeAccepted("xOK\r") && !comm::handshakeAccepted("OK") && !comm::handshakeAccepted("ok\r"));
    }

    // A read asks for a count of characters and returns at most that many. The rest stays buffered
    // for the next read: 3 gives the two noise characters and "O", and then 2 gives "K\r".
    void repliesAreFramedByCountAndLeftoversWait()
    {
        startSimulator({.noise = true}); // every reply comes after two stray characters
        comm::ControllerLink line;
        line.SetPort(1);
        line.SetLineSettings(comm::kLineSettings);
        line.Open();
        QVERIFY(line.IsOpen());
        line.SendCommand("HI");
        QCOMPARE(line.ReadReply(3, comm::kCommandTimeout), QString::fromLatin1(sim::kNoise + "O"));
        QCOMPARE(line.ReadReply(2, comm::kCommandTimeout), QStringLiteral("K\r"));
        // Nothing more: the time-out returns what arrived, which is nothing.
        QCOMPARE(line.ReadReply(3, comm::milliseconds(50)), QString());

        // The second reply is allowed to arrive and is then flushed, so the third read of 5 (two
        // noise characters plus "OK\r") sees only the third reply.
        line.SendCommand("HI");
        QTRY_VERIFY(simulator->commands().size() == 2);
        line.FlushInput();
        line.SendCommand("HI");
        QCOMPARE(line.ReadReply(5, comm::kCommandTimeout), QString::fromLatin1(sim::kNoise + "OK\r"));
        QCOMPARE(simulator->commands(), (QList<QByteArray>{"HI", "HI", "HI"}));
    }

    // The extraAckAfter column gives the command number whose acknowledgement the simulator
    // repeats, and padReply gives the characters it adds to a reply. Row one's reply is 15 + 6 + 4
    // = 25 characters, exactly its count.
    void anExchangeTakesOnlyItsOwnReply_data()
    {
        QTest::addColumn<int>("extraAckAfter");
        QTest::addColumn<int>("padReply");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("reply");
        // A reply left over from an earlier command ("HI" sent bare first) must not answer this one.
        QTest::newRow("leftover before a read") << -1 << 0 << "SR2" << 25 << "050505057240000" "5A2917" "101\r";
        // "HI" is command 1: its acknowledgement comes twice, and the write after it is lost.
        QTest::newRow("one stray acknowledgement") << 1 << 0 << "EW" + QString(36, '0') << 3 << "";
        // The padded reply is 27 characters against a count of 25. The exchange is expected to
        // return all 27 and record them as the session's last reply.
        QTest::newRow("a padded reply shows its length") << -1 << 2 << "SR2" << 25
                                                         << "050505057240000" "5A2917" "10100\r";
    }
    // A bare "HI" is sent first, and its reply is left unread on the line. The exchange must
    // discard it and return only the reply to its own command: the first count characters, or the
    // whole padded reply.
    void anExchangeTakesOnlyItsOwnReply()
    {
        QFETCH(int, extraAckAfter);
        QFETCH(int, padReply);
        QFETCH(QString, command);
        QFETCH(int, count);
        QFETCH(QString, reply);
        // With an extra acknowledgement, the expected result is empty, because the write after
        // "HI" is lost and the exchange returns nothing.
        startSimulator({.extraAckAfter = extraAckAfter, .padReply = padReply});
        comm::ControllerLink line;
        line.SetPort(1);
        line.SetLineSettings(comm::kLineSettings);
        line.Open();
        line.SendCommand("HI");
        QTRY_COMPARE(simulator->commands().size(), 1);
        QTest::qWait(50); // its reply is on the line, unread
        const QString got = comm::exchange(line, command, count);
        QCOMPARE(got, padReply ? reply : reply.left(count));
        if (padReply)
            QCOMPARE(app::session().LastReply, reply);
    }

    // After "HI", the simulator sends without end. The input buffer never holds more than
    // kInputLimit. The flush must throw LinkError no sooner than the scaled flush limit and no
    // later than that limit plus the quiet time and one second of slack. An exchange for 49
    // characters returns more than 49 but no more than 49 plus the input limit.
    void aPeerThatNeverStopsIsBounded()
    {
        startSimulator({.endless = true});
        comm::ControllerLink line;
        line.SetPort(1);
        line.SetLineSettings(comm::kLineSettings);
        line.Open();
        line.SendCommand("HI"); // the stream starts
        QCOMPARE(line.ReadReply(3, comm::kCommandTimeout), QStringLiteral("777"));
        QTest::qWait(50);
        QVERIFY(line.TakeArrived().size() <= comm::ControllerLink::kInputLimit);
        // The flush waits for a quiet that never comes: it gives up within its limit.
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(comm::LinkError, line.FlushInput());
        QVERIFY2(clock.elapsed() < (comm::scaled(comm::kFlushLimit) + comm::scaled(comm::kFlushQuietTime)).count() + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() >= comm::scaled(comm::kFlushLimit).count());
        // A read for a whole reply gets the count, never more, however much comes.
        const qsizetype got = comm::exchange(line, "SR1", 49).size();
        QVERIFY2(got > 49 && got <= 49 + comm::ControllerLink::kInputLimit, qPrintable(QString::number(got)));
    }

    // Each traced byte takes about four bytes of trace, as a hex pair with its space and the
    // character in the text column. The 64 pieces of 64 KiB come to 4 MiB in, or about 16 MiB of
    // trace. The cut is expected within the last piece's worth of lines, and after it the marker
    // is the file's final line.
    void theTraceStopsAtItsLimit()
    {
        const QString tracePath = fx->path("trace.txt");
        QVERIFY(comm::startTrace(tracePath));
        const QByteArray piece(64 * 1024, '7');
        for (int i = 0; i < 64; ++i) // 4 MB in, about 16 MB of trace lines
            comm::trace(comm::TraceDirection::In, piece);
        const QByteArray trace = readAll(tracePath);
        QVERIFY(trace.size() <= comm::kTraceLimit + 200);
        QVERIFY(trace.size() > comm::kTraceLimit - 4 * piece.size());
        QVERIFY(trace.endsWith("|trace cut: it reached its size limit|\n"));
        // Once cut it stays cut; a new start begins a new count.
        comm::trace(comm::TraceDirection::In, piece);
        // After the cut, further tracing adds nothing to the file.
        QCOMPARE(readAll(tracePath).size(), trace.size());
    }

    // The direct path is the default: no number field and no Abort. Setting CurrentScreen names
    // the caller that receives the connection, and the connection screen stays loaded but hidden
    // so its line stays open.
    void directConnectionHandsOverToTheCaller()
    {
        startSimulator();
        app::screens().show(app::ScreenId::Settings);
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        QVERIFY(control<QRadioButton>("optDirect")->isChecked());
        QVERIFY(!control<QLineEdit>("txtNumber")->isVisible());
        QVERIFY(!control("cmdAbort")->isEnabled());
        pressConnect();
        QVERIFY(app::session().Connected);
        QCOMPARE(app::session().LastReply, QStringLiteral("OK\r"));
        QVERIFY(connectScreen() && connectScreen()->isHidden()); // keeps the port
        QVERIFY(connectScreen()->line().IsOpen());
        QCOMPARE(CallingScreen::connectedShown, 1);
        QVERIFY(fx->seam.messages.isEmpty());

        // End of session: "BY" on the open port, then the port closed and the screen gone.
        comm::frmConnect::sendEndOfSession();
        // "BY" is the second command the simulator receives, after the handshake's "HI".
        QTRY_COMPARE(simulator->commands().value(1), QByteArray("BY"));
        // Closing the connection unloads the screen, so it can no longer be found.
        comm::frmConnect::closeConnection();
        settle();
        QVERIFY(!connectScreen());
    }

    // Noise ahead of the acknowledgement still connects, and LastReply keeps the noise characters.
    void charactersBeforeTheAcknowledgementStillConnect()
    {
        startSimulator({.noise = true});
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        pressConnect();
        QVERIFY(app::session().Connected);
        QCOMPARE(app::session().LastReply, QString::fromLatin1(sim::kNoise + "OK\r"));
        QVERIFY(fx->seam.messages.isEmpty());
    }

    // The silent row gets no reply at all. The other rows have every reply replaced by the given
    // bytes, which the handshake refuses.
    void refusedHandshakes_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("silent controller") << true << QByteArray();
        QTest::newRow("OK without its carriage return") << false << QByteArray("OK");
        QTest::newRow("lower case") << false << QByteArray("ok\r");
    }
    // A refusal shows the not-found screen with no message box. It leaves the port closed and
    // re-enables Connect and Back, so a Retry starts over.
    void refusedHandshakes()
    {
        QFETCH(bool, silent);
        QFETCH(QByteArray, reply);
        sim::Options options{.silent = silent};
        if (!reply.isEmpty()) {
            options.wrongReply = reply;
            options.wrongReplyAll = true;
        }
        startSimulator(options);
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        pressConnect();
        QVERIFY(!app::session().Connected);
        QVERIFY(app::screens().find(app::ScreenId::NotFound));
        QVERIFY(!connectScreen()->line().IsOpen()); // a Retry starts from a closed port
        QVERIFY(control("cmdConnect")->isEnabled() && control("cmdBack")->isEnabled());
        QVERIFY(fx->seam.messages.isEmpty());
    }

    // The device path points into the fixture folder where nothing exists, so opening fails. That
    // gives a single "not responding" message, and Connect stays usable.
    void missingPortAndVanishingLine()
    {
        qputenv("TARVIX_COMM1", fx->path("no-such-device").toUtf8());
        app::session().CommPort = 1;
        app::screens().show(app::ScreenId::Connect);
        pressConnect();
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"}));
        QVERIFY(!app::session().Connected);
        QVERIFY(control("cmdConnect")->isEnabled());

        // Starting the simulator re-exports TARVIX_COMM1, so the same screen's next Connect
        // reaches it. With hangupAfter 0, the line closes on the handshake, and the port ends up
        // closed.
        startSimulator({.hangupAfter = 0}); // the line closes on the handshake
        fx->seam.clear();
        pressConnect();
        QVERIFY(!app::session().Connected);
        QVERIFY(!connectScreen()->line().IsOpen());
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"})); // the device went away mid-read
    }

    // Choosing Modem fills the number field from BuildingPhone, with its dash kept. The modem
    // receives it without the dash.
    void modemDialsTheNumberWithoutDashes()
    {
        startSimulator({.modem = true, .dialDelayMs = 20});
        const QString tracePath = fx->path("trace.txt");
        QVERIFY(comm::startTrace(tracePath));
        app::session().BuildingPhone = "9,5-1";
        app::session().CurrentScreen = "Tenants";
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optModem")->click();
        QCOMPARE(control<QLineEdit>("txtNumber")->text(), QStringLiteral("9,5-1"));
        pressConnect();
        QVERIFY(app::session().Connected);
        QCOMPARE(simulator->modem().lastDialed(), QByteArray("9,51"));
        QVERIFY(connectScreen()->isHidden());
        const QByteArray trace = readAll(tracePath);
        // The trace shows each write as a direction, the hex bytes and the text between bars.
        // "ATDT" and the number appear as separate entries.
        QVERIFY(trace.contains("OUT 41 54 44 54  |ATDT|"));
        QVERIFY(trace.contains("OUT 39 2c 35 31  |9,51|"));
        QVERIFY(trace.contains("IN "));
    }

    // The dial delay is short, and the modem answers BUSY.
    void busyModemHangsUpAndShowsNotFound()
    {
        startSimulator({.modem = true, .dialDelayMs = 20, .dialResult = "BUSY"});
        const QString tracePath = fx->path("trace.txt");
        QVERIFY(comm::startTrace(tracePath));
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optModem")->click();
        // Typing "5x55" gives one message for the "x"; the test then dials whatever the field
        // holds.
        QTest::keyClicks(control<QLineEdit>("txtNumber"), "5x55");
        QCOMPARE(fx->seam.texts(), (QStringList{"Dialing number entries must be 0 - 9, - or ,"}));
        QElapsedTimer clock;
        clock.start();
        pressConnect();
        QVERIFY(!app::session().Connected);
        QVERIFY(app::screens().find(app::ScreenId::NotFound));
        // After BUSY, "ATH0" is sent to hang up, and the not-found screen appears sooner than the
        // dial timeout.
        QVERIFY(readAll(tracePath).contains("OUT 41 54 48 30  |ATH0|\n"));
        QVERIFY(clock.elapsed() < comm::scaled(comm::kDialTimeout).count()); // BUSY ends the dial wait
    }

    void abortEndsTheDialWait()
    {
        // The dial never finishes on its own within the test, so only Abort can end it.
        startSimulator({.modem = true, .dialDelayMs = 60000});
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optModem")->click();
        QTest::keyClicks(control<QLineEdit>("txtNumber"), "555");
        // Starts as true so the check below fails if the lambda never ran during the dial.
        bool backTaken = true;
        const WhenEnabled dialing(control("cmdAbort"), [&] {
            QTest::mouseClick(control("cmdBack"), Qt::LeftButton); // no input but Abort while waiting
            // During the dial wait, Back must leave the connection screen in place; only Abort
            // acts.
            backTaken = !connectScreen();
            QTest::mouseClick(control("cmdAbort"), Qt::LeftButton);
        });
        pressConnect();
        QVERIFY(!backTaken);
        QVERIFY(!app::session().Connected);
        // The user gave up: said so, and no "not found" for a controller nobody looked for.
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));
        QCOMPARE(control<QLabel>("lblStatus")->text(), QStringLiteral("Aborted"));
        QVERIFY(fx->seam.messages.isEmpty());
        // After an abort, the port is closed and the modem is back in command mode, which shows it
        // hung up.
        QVERIFY(!connectScreen()->line().IsOpen());
        QCOMPARE(simulator->modem().mode(), sim::HayesModem::Mode::Command);
    }

    // The abandoned dial's "NO CARRIER" and "OK" wait on the line; the next
    // Connect does not take them for the modem's answer to its first command.
    void aConnectAfterAnAbortedDialIsNotMisledByItsLeftovers()
    {
        // The dial delay is long enough for Abort to land while the dial waits, and the
        // simulator's late "NO CARRIER" and "OK" then sit on the line.
        startSimulator({.modem = true, .dialDelayMs = 1500});
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Settings);
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optModem")->click();
        QTest::keyClicks(control<QLineEdit>("txtNumber"), "555");
        const WhenEnabled dialing(control("cmdAbort"), [&] { clickThroughWindow(control("cmdAbort")); });
        pressConnect();
        QCOMPARE(control<QLabel>("lblStatus")->text(), QStringLiteral("Aborted"));
        QVERIFY(!app::session().Connected);

        // The second Connect must flush those leftovers and reach the online modem, with a single
        // handover to the caller. LastReply is printed if it fails.
        pressConnect();
        QVERIFY2(app::session().Connected, qPrintable(app::session().LastReply));
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));
        QCOMPARE(CallingScreen::connectedShown, 1);
        QCOMPARE(simulator->modem().mode(), sim::HayesModem::Mode::Online);
    }

    // The window manager's close while the modem dials is the user's Abort:
    // the modem hangs up at once, nothing says "not found", and the screen goes.
    void closingTheWindowDuringTheDialAborts()
    {
        // A QPointer turns null when the screen is deleted, so QTRY_VERIFY can wait for the screen
        // to go without touching a dangling pointer.
        startSimulator({.modem = true, .dialDelayMs = 60000});
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optModem")->click();
        QTest::keyClicks(control<QLineEdit>("txtNumber"), "555");
        QPointer<comm::frmConnect> screen = connectScreen();
        const WhenEnabled dialing(control("cmdAbort"), [&] { screen->close(); });
        QElapsedTimer clock;
        clock.start();
        pressConnect();
        QTRY_VERIFY(!screen);
        // The close must end the dial well before the dial timeout, leaving the modem in command
        // mode and showing no not-found screen.
        QVERIFY(clock.elapsed() < comm::scaled(comm::kDialTimeout).count());
        QVERIFY(!app::session().Connected);
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));
        QVERIFY(fx->seam.messages.isEmpty());
        QCOMPARE(simulator->modem().mode(), sim::HayesModem::Mode::Command);
    }

    // The Abort a person clicks reaches the window first, then the button.
    void aRealClickOnAbortEndsTheDial()
    {
        startSimulator({.modem = true, .dialDelayMs = 60000});
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optModem")->click();
        QTest::keyClicks(control<QLineEdit>("txtNumber"), "555");
        QString statusWhileDialing;
        // The spy shows that the click reached the button exactly once, even though it went
        // through the window first.
        QSignalSpy aborted(control("cmdAbort"), &QPushButton::clicked);
        const WhenEnabled dialing(control("cmdAbort"), [&] {
            statusWhileDialing = control<QLabel>("lblStatus")->text();
            clickThroughWindow(control("cmdAbort"));
        });
        QElapsedTimer clock;
        clock.start();
        pressConnect();
        QCOMPARE(aborted.count(), 1);
        // The status reads "Dialing…" while the wait runs and "Aborted" after it.
        QCOMPARE(statusWhileDialing, QString::fromUtf8("Dialing\u2026"));
        QVERIFY(clock.elapsed() < comm::scaled(comm::kDialTimeout).count());
        QVERIFY(!app::session().Connected);
        QCOMPARE(simulator->modem().mode(), sim::HayesModem::Mode::Command);
        QCOMPARE(control<QLabel>("lblStatus")->text(), QStringLiteral("Aborted"));
    }

    // The window manager's close during a wait Abort cannot end (the
    // handshake) is refused: the wait ends as it would have, and the screen is
    // still there after it.
    void closingTheWindowDuringTheHandshakeIsRefused()
    {
        // A silent controller keeps the handshake waiting until its time-out.
        startSimulator({.silent = true});
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        QPointer<comm::frmConnect> screen = connectScreen();
        int refused = 0;
        // The close is attempted once, as the simulator receives "HI". close() returns false when
        // refused, so refused counts the refusals.
        connect(simulator.get(), &sim::Simulator::commandReceived, this, [&](const QByteArray &command) {
            if (command.startsWith("HI") && screen)
                refused += !screen->close();
        });
        pressConnect();
        QCOMPARE(refused, 1);
        // The screen is the same object as before, not one rebuilt by the registry.
        QVERIFY(screen && screen == connectScreen());
        QVERIFY(!app::session().Connected);
        QVERIFY(app::screens().find(app::ScreenId::NotFound));
        QVERIFY(control("cmdConnect")->isEnabled());

        // Once nothing waits, the close button closes.
        QVERIFY(screen->close());
        settle();
        QVERIFY(!connectScreen());
    }

    // With TenantList as the caller, Retry presses the caller's Connect button once and closes the
    // not-found screen. The dialog's label shows the current port number.
    void notFoundRetriesFromTheCaller()
    {
        app::session().CommPort = 4;
        app::screens().show(app::ScreenId::TenantList);
        app::session().CurrentScreen = "TenantList";
        auto *notFound = app::screens().show(app::ScreenId::NotFound);
        QCOMPARE(notFound->windowTitle(), QStringLiteral("Tarvix"));
        QCOMPARE(notFound->findChild<QLabel *>("lblCommPort")->text(), QStringLiteral("4"));
        QTest::mouseClick(notFound->findChild<QPushButton *>("cmdRetry"), Qt::LeftButton);
        settle();
        QCOMPARE(CallingScreen::connectPresses, 1);
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));

        // With the connection screen behind it, Retry tries again there, as it was set.
        startSimulator({.silent = true});
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Settings);
        app::screens().show(app::ScreenId::Connect);
        pressConnect();
        QVERIFY(app::screens().find(app::ScreenId::NotFound));
        startSimulator(); // the controller answers now
        QTest::mouseClick(app::screens().find(app::ScreenId::NotFound)->findChild<QPushButton *>("cmdRetry"),
                          Qt::LeftButton);
        settle();
        QVERIFY(app::session().Connected);
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));
        // Retry worked on the connection screen: the caller's button was not pressed again, and
        // the new simulator's first command is "HI".
        QCOMPARE(CallingScreen::connectPresses, 1);
        QCOMPARE(CallingScreen::connectedShown, 1);
        QCOMPARE(simulator->commands().value(0), QByteArray("HI"));
        // The session and screen are reset by hand so the next steps start with no connection
        // screen behind the not-found screen.
        app::session().Connected = false;
        app::screens().unload(app::ScreenId::Connect);
        settle();

        // With the not-found screen itself as the current screen, Retry only closes, and the
        // caller's press count stays at 1.
        app::session().CurrentScreen = "NotFound"; // after Help: Retry only closes
        notFound = app::screens().show(app::ScreenId::NotFound);
        QTest::mouseClick(notFound->findChild<QPushButton *>("cmdRetry"), Qt::LeftButton);
        settle();
        QCOMPARE(CallingScreen::connectPresses, 1);

        notFound = app::screens().show(app::ScreenId::NotFound);
        // Change opens the comm port dialog.
        QTest::mouseClick(notFound->findChild<QPushButton *>("cmdChange"), Qt::LeftButton);
        settle();
        QVERIFY(app::screens().find(app::ScreenId::CommPort));
    }

    // A typed number is stored rounded half to even (2.5 to 2 and 3.5 to 4). Letters give 0, and a
    // negative number is kept. 99999 is refused as too large.
    void commPortApplyReadsTheNumberAndKeepsTheReportLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored"); // kRefused: nothing changes
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("2.5 to even") << "2.5" << 2;
        QTest::newRow("3.5 to even") << "3.5" << 4;
        QTest::newRow("letters give 0") << "abc" << 0;
        QTest::newRow("negative stored as typed") << "-3" << -3;
        QTest::newRow("too large") << "99999" << kRefused;
    }
    // Before each row, the setup file holds port 1 and a report path. A stored port rewrites the
    // file as the CommPort line followed by the unchanged report path, each ending in CRLF.
    void commPortApplyReadsTheNumberAndKeepsTheReportLine()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QVERIFY(app::rewriteCommPort(fx->folder(), 1));
        QVERIFY(app::rewriteReportPath(fx->folder(), "/r/oak.txt"));
        const QByteArray before = readAll(app::setupFilePath(fx->folder()));
        app::session().CommPort = 1;
        auto *dialog = app::screens().show(app::ScreenId::CommPort);
        auto *box = dialog->findChild<QComboBox *>("cmbPort");
        // The list has 255 entries, and the last one reads "255".
        QCOMPARE(box->count(), 255);
        QCOMPARE(box->itemText(254), QStringLiteral("255"));
        QCOMPARE(box->currentText(), QStringLiteral("1"));
        box->setEditText(typed);
        // cmdRetry is this dialog's apply button.
        QTest::mouseClick(dialog->findChild<QPushButton *>("cmdRetry"), Qt::LeftButton);
        settle();
        // A refused number leaves the session, the setup file's bytes and the open dialog exactly
        // as they were.
        if (stored == kRefused) {
            QCOMPARE(fx->seam.texts(), (QStringList{"The Comm Port number is too large"}));
            QCOMPARE(app::session().CommPort, qint16(1));
            QCOMPARE(readAll(app::setupFilePath(fx->folder())), before);
            QVERIFY(app::screens().find(app::ScreenId::CommPort));
            return;
        }
        QCOMPARE(app::session().CommPort, qint16(stored));
        QCOMPARE(readAll(app::setupFilePath(fx->folder())),
                 "CommPort=" + QByteArray::number(stored) + "\r\n/r/oak.txt\r\n");
        QVERIFY(!app::screens().find(app::ScreenId::CommPort));
    }

    // The device label comes from the port's environment override.
    void commPortShowsTheDeviceAndCancelChangesNothing()
    {
        qputenv("TARVIX_COMM2", "/dev/ttyUSB1");
        app::session().CommPort = 2;
        auto *dialog = app::screens().show(app::ScreenId::CommPort);
        QCOMPARE(dialog->findChild<QLabel *>("lblDevice")->text(), QStringLiteral("/dev/ttyUSB1"));
        dialog->findChild<QComboBox *>("cmbPort")->setEditText("9");
        // Cancel discards the edited "9": the session keeps port 2, and no setup file is written.
        QTest::mouseClick(dialog->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        settle();
        qunsetenv("TARVIX_COMM2");
        QCOMPARE(app::session().CommPort, qint16(2));
        QVERIFY(!QFile::exists(app::setupFilePath(fx->folder())));
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(LinkTest)
#include "tst_link.moc"
