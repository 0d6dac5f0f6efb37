// The line over the network: the RFC 2217 codec and negotiation as tables of
// bytes, then the link and the Connect screen against the simulator behind its
// loopback device server, raw and RFC 2217.
#include "app/setupfile.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "db/database.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "history/historystore.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "link/networkstore.h"
#include "link/rfc2217.h"
#include "sim/simulator.h"
#include "sim/tcpfront.h"
#include "support/appfixture.h"
#include "support/personinput.h"
#include "ui/seam.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace comm::telnet;
using testsupport::AppFixture;
using testsupport::settle;

namespace {

// Tests the network line in two layers. First, table-driven checks run the Telnet escaper and
// decoder, the RFC 2217 client negotiation and host:port parsing on plain byte arrays, with no
// socket involved. Then end-to-end checks dial a simulator through its loopback TCP front, in raw
// and RFC 2217 mode, or dial a bare QTcpServer that never answers, and drive the Connect screen's
// fields and buttons. init gives every test a fresh fixture, registers the screens and shows the
// Settings screen. A test that needs a server calls startServer, and cleanup tears the pieces down
// in a fixed order.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    // char(v) keeps the low eight bits, so 255 lands as the single byte 0xff that the escaping and
    // decoding rows are about.
    for (int v : values)
        out += char(v);
    return out;
}

// A command as one word, so a table can list what the decoder found.
QString word(const Command &c)
{
    // An unknown verb gets an empty string from value(), so its word would begin with a blank and
    // fail the comparison visibly.
    static const QHash<quint8, QString> verbs{{kWill, "WILL"}, {kWont, "WONT"}, {kDo, "DO"}, {kDont, "DONT"}, {kSb, "SB"}};
    QString text = verbs.value(c.verb) + ' ' + QString::number(c.option);
    // Only SB carries a payload, and it is shown in hex so binary bytes compare as text; a payload
    // of 0x66 0x08 on option 44 reads "SB 44:6608".
    if (c.verb == kSb)
        text += ':' + QString::fromLatin1(c.payload.toHex());
    return text;
}

// A lone 255 as a QByteArray, so it can be joined with text in the rows below.
const QByteArray kIacByte = bytes({255});
// The server's agreement to COM port control; negotiation rows put it before any confirmations,
// since the client sends its settings only after this arrives.
const QByteArray kAgree = bytes({kIac, kDo, kComPortOption});
// The server's confirmations of 9600 baud, 8 data bits, no parity, 1 stop bit.
const QByteArray kConfirmAll = subnegotiation(kComPortOption, bytes({101, 0, 0, 0x25, 0x80})) +
                               subnegotiation(kComPortOption, bytes({102, 8})) +
                               subnegotiation(kComPortOption, bytes({103, 1})) +
                               subnegotiation(kComPortOption, bytes({104, 1}));
// What the client sends once the server agrees: the four settings and no flow control.
const QByteArray kSettingsSent = subnegotiation(kComPortOption, bytes({1, 0, 0, 0x25, 0x80})) +
                                 subnegotiation(kComPortOption, bytes({2, 8})) +
                                 subnegotiation(kComPortOption, bytes({3, 1})) +
                                 subnegotiation(kComPortOption, bytes({4, 1})) +
                                 subnegotiation(kComPortOption, bytes({5, 1}));

// A data screen that stays loaded, so closing the connection does not end the program.
class CallingScreen final : public app::Screen {
public:
    // Registered by init under the Settings id and shown before every test, so the Connect screen
    // always opens over it.
    CallingScreen() : app::Screen(app::ScreenId::Settings) {}
    // Empty overrides: this screen loads nothing and ignores a new connection, so the tests
    // observe only the Connect screen and the session.
    void load() override {}
    void showConnected() override {}
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the client's state enum in the negotiation rows.
Q_DECLARE_METATYPE(ComPortClient::State)

class NetworkTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt in init and reset first in cleanup, so no test sees another's session, database or
    // dialog messages.
    std::unique_ptr<AppFixture> fx;
    // Made only by startServer; tests that use a bare QTcpServer leave this and front empty.
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::TcpFront> front;

    // The simulator must start first because its device path is what the front opens. Listening on
    // port 0 lets the system pick a free port, which is returned for the test to dial. Any failure
    // is qFatal, which stops the whole run instead of failing one row.
    quint16 startServer(const sim::Options &options, bool rfc2217)
    {
        simulator = std::make_unique<sim::Simulator>(options);
        QString error;
        const QString device = simulator->start(&error);
        if (device.isEmpty())
            qFatal("%s", qPrintable(error));
        front = std::make_unique<sim::TcpFront>(device, rfc2217);
        if (!front->listen(0, &error))
            qFatal("%s", qPrintable(error));
        return front->port();
    }
    // Looked up on every call rather than kept, because several tests unload the Connect screen
    // and show it again.
    comm::frmConnect *connectScreen() { return app::screens().find<comm::frmConnect>(app::ScreenId::Connect); }
    // The default type is QPushButton, so buttons are found with just their object name.
    template <class T = QPushButton> T *control(const char *name) { return connectScreen()->findChild<T *>(name); }
    void chooseNetwork(const QString &host, const QString &port, bool rfc2217)
    {
        // Clicked first, because the host, port and RFC 2217 controls are hidden until Network is
        // chosen.
        control<QRadioButton>("optNetwork")->click();
        control<QLineEdit>("txtHost")->setText(host);
        control<QLineEdit>("txtNetworkPort")->setText(port);
        control<QCheckBox>("chkRfc2217")->setChecked(rfc2217);
    }
    void pressConnect()
    {
        // A real mouse click, and then settle() so the connect attempt's queued work has run
        // before the caller checks its outcome.
        QTest::mouseClick(control("cmdConnect"), Qt::LeftButton);
        settle();
    }

private Q_SLOTS:
    // Scales every link time-out to a tenth for the whole run; the elapsed-time checks below
    // measure against comm::scaled, not the raw constants.
    void initTestCase() { comm::setTimeoutScaleForTests(0.1); }
    void init()
    {
        fx = std::make_unique<AppFixture>();
        auto &registry = app::screens();
        registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
        registry.registerScreen(app::ScreenId::NotFound, [] { return new comm::frmNotFound; });
        registry.registerScreen(app::ScreenId::Settings, [] { return new CallingScreen; });
        // Each test starts on the Settings screen, with Connect, NotFound and Settings freshly
        // registered.
        registry.show(app::ScreenId::Settings);
    }
    void cleanup()
    {
        // The fixture goes first; the front is released before the simulator whose device it
        // opened.
        fx.reset();
        front.reset();
        simulator.reset();
    }

    void escaping_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("plain text as it is") << QByteArray("MW12+") << QByteArray("MW12+");
        QTest::newRow("a lone 255 doubled") << kIacByte << bytes({255, 255});
        QTest::newRow("255 between characters") << QByteArray("a" + kIacByte + "b") << QByteArray("a" + bytes({255, 255}) + "b");
        QTest::newRow("two in a row, four") << bytes({255, 255}) << bytes({255, 255, 255, 255});
        // Only 255 is escaped; 254, NUL and CR pass through unchanged.
        QTest::newRow("254 and 0 untouched") << bytes({254, 0, 13}) << bytes({254, 0, 13});
    }
    void escaping()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        QCOMPARE(escape(data), wire);
        // And back, in pieces cut at every position.
        for (int cut = 0; cut <= wire.size(); ++cut) {
            // A fresh decoder for each cut, so the state a split leaves behind cannot carry over
            // into the next split.
            Decoder decoder;
            // Binary mode keeps CR and NUL as data, which the "254 and 0 untouched" row needs in
            // order to round-trip. The cut runs from 0 to the full size, so an empty first or
            // second piece is tried too. For the doubled pair 255 255, a cut of 1 splits the
            // escape across two feeds.
            decoder.setBinary(true);
            // Any commands in the result are ignored; only the data must come back equal to the
            // original.
            QByteArray decoded = decoder.feed(wire.left(cut)).data;
            decoded += decoder.feed(wire.mid(cut)).data;
            QCOMPARE(decoded, data);
        }
    }

    void decoding_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("doubled 255 is one data byte") << QList<QByteArray>{bytes({'O', 255, 255, 'K'})} << true
                                                     << QByteArray("O" + kIacByte + "K") << QStringList{};
        // The command is split across three feeds, so the decoder must hold a partial command
        // between calls while "A" and "B" still come out as data.
        QTest::newRow("negotiation split over three pieces")
            << QList<QByteArray>{bytes({'A', 255}), bytes({253}), bytes({44, 'B'})} << true << QByteArray("AB")
            << QStringList{"DO 44"};
        // Inside a subnegotiation, a doubled 255 becomes one payload byte, shown as ff in the hex;
        // the 'x' after the end is ordinary data.
        QTest::newRow("subnegotiation with a doubled 255 inside")
            << QList<QByteArray>{bytes({255, 250, 44, 101, 0, 0, 255, 255, 255, 240, 'x'})} << true << QByteArray("x")
            << QStringList{"SB 44:650000ff"};
        // Nothing is reported until the end arrives in the third piece; the second piece ends on
        // the escape byte, which must wait for its partner.
        QTest::newRow("subnegotiation cut before its end")
            << QList<QByteArray>{bytes({255, 250, 44, 102}), bytes({8, 255}), bytes({240})} << true << QByteArray()
            << QStringList{"SB 44:6608"};
        // These two commands produce neither data nor an entry in the command list.
        QTest::newRow("NOP and GA carry nothing") << QList<QByteArray>{bytes({'O', 255, 241, 'K', 255, 249, 13})}
                                                  << true << QByteArray("OK\r") << QStringList{};
        QTest::newRow("all four verbs") << QList<QByteArray>{bytes({255, 251, 1, 255, 252, 3, 255, 253, 0, 255, 254, 24})}
                                        << true << QByteArray() << QStringList{"WILL 1", "WONT 3", "DO 0", "DONT 24"};
        // In line mode, a NUL right after a CR is dropped even when it arrives in the next piece;
        // the 'x' after it is kept.
        QTest::newRow("line mode: CR NUL is a CR") << QList<QByteArray>{bytes({'O', 'K', 13}), bytes({0, 'x'})} << false
                                                   << QByteArray("OK\rx") << QStringList{};
        QTest::newRow("line mode: CR LF stays") << QList<QByteArray>{bytes({13, 10})} << false << QByteArray("\r\n")
                                                << QStringList{};
        // A payload of 100000 bytes is cut to kSubnegotiationLimit, yet the end is still
        // recognised and the following 'x' is data again.
        QTest::newRow("a subnegotiation past its limit keeps only the limit")
            << QList<QByteArray>{bytes({255, 250, 44}), QByteArray(100000, 'a'), bytes({255, 240, 'x'})} << true
            << QByteArray("x") << QStringList{"SB 44:" + QString::fromLatin1(QByteArray(Decoder::kSubnegotiationLimit, 'a').toHex())};
        QTest::newRow("binary: CR NUL both kept") << QList<QByteArray>{bytes({13, 0})} << true << bytes({13, 0})
                                                  << QStringList{};
    }
    // Data and command words from every feed are concatenated in order, so the result does not
    // depend on where the input was cut.
    void decoding()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, binary);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, commands);
        Decoder decoder;
        decoder.setBinary(binary);
        QByteArray gotData;
        QStringList gotCommands;
        for (const QByteArray &piece : pieces) {
            const Decoder::Result result = decoder.feed(piece);
            gotData += result.data;
            for (const Command &c : result.commands)
                gotCommands << word(c);
        }
        QCOMPARE(gotData, data);
        QCOMPARE(gotCommands, commands);
    }

    // Each row gives what the server sends, the exact bytes the client answers with, the state it
    // ends in, and the data it hands on.
    void negotiation_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<ComPortClient::State>("state");
        QTest::addColumn<QByteArray>("data");
        using S = ComPortClient::State;
        QTest::newRow("agrees and confirms") << QByteArray(kAgree + kConfirmAll) << kSettingsSent << S::Ready << QByteArray();
        // The settings go out as soon as the server agrees, but without confirmations the client
        // stays Negotiating.
        QTest::newRow("agrees, confirms nothing") << kAgree << kSettingsSent << S::Negotiating << QByteArray();
        // No input means no replies; the opening bytes are not counted here because they come from
        // opening(), not from receive().
        QTest::newRow("says nothing at all") << QByteArray() << QByteArray() << S::Negotiating << QByteArray();
        // The last confirmation, seven bytes with its two-byte payload, is cut off, so one setting
        // stays unconfirmed.
        QTest::newRow("confirms three of four")
            << QByteArray(kAgree + kConfirmAll.left(kConfirmAll.size() - 7)) << kSettingsSent << S::Negotiating << QByteArray();
        // A refusal gets no answer and no settings.
        QTest::newRow("refuses COM port control") << bytes({kIac, kDont, kComPortOption}) << QByteArray() << S::Refused
                                                  << QByteArray();
        // A baud confirmation other than the 9600 asked for ends in Refused. mid(10) skips the
        // ten-byte baud confirmation, five payload bytes plus framing, and keeps the other three.
        QTest::newRow("confirms another baud rate")
            << QByteArray(kAgree + subnegotiation(kComPortOption, bytes({101, 0, 0, 0x12, 0xc0})) + kConfirmAll.mid(10))
            << kSettingsSent << S::Refused << QByteArray();
        // Unrelated requests are declined, WONT for a DO and DONT for a WILL, before the settings,
        // and they do not stop the negotiation.
        QTest::newRow("asks for options it does not get")
            << QByteArray(bytes({kIac, kDo, 24, kIac, kWill, 1}) + kAgree + kConfirmAll)
            << QByteArray(bytes({kIac, kWont, 24, kIac, kDont, 1}) + kSettingsSent) << S::Ready << QByteArray();
        // A repeated agreement must not send the settings a second time.
        QTest::newRow("agrees twice, settings sent once") << QByteArray(kAgree + kAgree + kConfirmAll) << kSettingsSent
                                                          << S::Ready << QByteArray();
        QByteArray flood, floodAnswers;
        for (int i = 0; i < 1000; ++i)
            flood += bytes({kIac, kWill, 24});
        // Only kNegotiationLimit of the 1000 offers get a DONT. After that the client is Refused,
        // so the later agreement sends no settings at all.
        for (int i = 0; i < ComPortClient::kNegotiationLimit; ++i)
            floodAnswers += bytes({kIac, kDont, 24});
        QTest::newRow("a flood of offers is refused, its answers bounded")
            << QByteArray(flood + kAgree + kConfirmAll) << floodAnswers << S::Refused << QByteArray();
        // The line-state notice in the middle is swallowed, while the data around it ("OK" and the
        // final CR) passes through.
        QTest::newRow("line notices and data between")
            << QByteArray(kAgree + "OK" + subnegotiation(kComPortOption, bytes({106, 0x60})) + kConfirmAll + "\r")
            << kSettingsSent << S::Ready << QByteArray("OK\r");
    }
    void negotiation()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, replies);
        QFETCH(ComPortClient::State, state);
        QFETCH(QByteArray, data);
        // The client's first bytes offer binary in both directions and offer COM port control;
        // they come from opening(), before anything is received.
        QCOMPARE(ComPortClient::opening(), bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPortOption}));
        // Byte by byte, as the worst network would hand it over.
        ComPortClient client;
        QByteArray gotReplies, gotData;
        // One byte per call, so every point where a command can be split is crossed.
        for (char c : server) {
            const ComPortClient::Received received = client.receive(QByteArrayView(&c, 1));
            gotReplies += received.reply;
            gotData += received.data;
        }
        // Compared in spaced hex, so a mismatch prints readable byte lists.
        QCOMPARE(gotReplies.toHex(' '), replies.toHex(' '));
        QCOMPARE(gotData, data);
        QCOMPARE(client.state(), state);
    }

    void sendForm()
    {
        ComPortClient client;
        // Until the server takes binary, a CR goes out as CR NUL; 255 is always doubled.
        QCOMPARE(client.send(QByteArray("OK\r") + kIacByte), bytes({'O', 'K', 13, 0, 255, 255}));
        client.receive(bytes({kIac, kDo, kBinary}));
        // Once the server asks for binary, the CR goes alone, while 255 is still doubled.
        QCOMPARE(client.send(QByteArray("OK\r") + kIacByte), bytes({'O', 'K', 13, 255, 255}));
        client.receive(bytes({kIac, kDont, kBinary}));
        // A later refusal of binary brings the CR NUL form back.
        QCOMPARE(client.send("\r"), bytes({13, 0}));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        // An empty host marks a row that must be refused; its port column is then not checked.
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::newRow("name and port") << "ds1.example.net:4001" << "ds1.example.net" << 4001;
        QTest::newRow("IPv4") << "192.0.2.7:23" << "192.0.2.7" << 23;
        QTest::newRow("IPv6 in brackets") << "[2001:db8::7]:2217" << "2001:db8::7" << 2217;
        QTest::newRow("highest port") << "h:65535" << "h" << 65535;
        QTest::newRow("port 0") << "h:0" << "" << 0;
        QTest::newRow("port past 65535") << "h:65536" << "" << 0;
        QTest::newRow("no port") << "h" << "" << 0;
        QTest::newRow("empty port") << "h:" << "" << 0;
        QTest::newRow("empty host") << ":4001" << "" << 0;
        QTest::newRow("IPv6 without brackets") << "2001:db8::7:2217" << "" << 0;
        QTest::newRow("sign on the port") << "h:+23" << "" << 0;
        QTest::newRow("blank inside the host") << "my host:23" << "" << 0;
        QTest::newRow("blank before the port") << "h: 23" << "" << 0;
        // Digits outside ASCII are refused even though they are numerals.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("h:\u0662\u0663") << "" << 0;
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<comm::NetworkAddress> parsed = comm::parseHostPort(text);
        QCOMPARE(parsed.has_value(), !host.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->host, host);
            QCOMPARE(int(parsed->port), port);
            // describe() must give text that parses back to an equal address, the bracketed IPv6
            // form included.
            QCOMPARE(comm::parseHostPort(comm::describe(*parsed)), parsed); // the trace's form reads back
        }
    }

    // The same exchanges as on a cable, with the far end's port set to 9600 8N1
    // by RFC 2217; a 255 in either direction crosses as one character.
    void exchangesOverTheNetwork_data()
    {
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("raw TCP") << false;
        QTest::newRow("RFC 2217") << true;
    }
    void exchangesOverTheNetwork()
    {
        QFETCH(bool, rfc2217);
        const quint16 port = startServer({}, rfc2217);
        comm::ControllerLink line;
        // The same test runs over both kinds of front; only the port settings check below differs.
        QCOMPARE(comm::connectController(line, {"127.0.0.1", port, rfc2217}), comm::ConnectOutcome::Connected);
        QCOMPARE(line.deviceName(), QStringLiteral("127.0.0.1:%1").arg(port));
        QCOMPARE(comm::exchange(line, "SR2", 25), QStringLiteral("0505050572400005A2917101\r"));
        QCOMPARE(comm::exchange(line, "EW" + QString(36, '1'), 3), comm::kAcknowledgement);
        // The write command's digits must land in the simulator's memory, which proves the line
        // carried it unchanged.
        QCOMPARE(simulator->memory().specialCodes[5], QByteArray("111111"));
        // RFC 2217 must leave the far port at the five values kSettingsSent asks for; raw TCP
        // leaves the settings at their defaults.
        if (rfc2217)
            QCOMPARE(front->portSettings(), (sim::PortSettings{9600, 8, 1, 1, 1}));
        else
            QCOMPARE(front->portSettings(), sim::PortSettings{});

        // A 255 before "HI" reaches the controller as one stray byte, not as a
        // Telnet command that swallows the "H".
        QCOMPARE(comm::exchange(line, QChar(0xff) + QStringLiteral("HI"), 3), comm::kAcknowledgement);
        // The 255 arrived as one byte that the simulator dropped, and "HI" still got its
        // acknowledgement.
        QCOMPARE(simulator->droppedBytes(), 1);

        // The end of a session ends the connection; the simulator's terminal closes with it.
        QSignalSpy gone(front.get(), &sim::TcpFront::clientGone);
        // The "BY" reaches the simulator asynchronously, so QTRY_COMPARE polls for it.
        comm::endSession(line);
        QTRY_COMPARE(simulator->commands().last(), QByteArray("BY"));
        line.Close();
        // Closing the line makes the front report exactly one departed client.
        QTRY_COMPARE(gone.count(), 1);
    }
    void replyWith255()
    {
        const QByteArray reply = kIacByte + "OK\r";
        // Every reply starts with a raw 255; over RFC 2217 it must reach the session as one
        // character and not be taken as a command.
        const quint16 port = startServer({.wrongReply = reply, .wrongReplyAll = true}, true);
        comm::ControllerLink line;
        QCOMPARE(comm::connectController(line, {"127.0.0.1", port, true}), comm::ConnectOutcome::Connected);
        QCOMPARE(app::session().LastReply, QString::fromLatin1(reply));
    }

    void theScreenRemembersTheAddressPerBuilding()
    {
        fx->makeDatabase();
        fx->addBuilding("Oak Court");
        fx->addBuilding("Elm House");
        // The setup file is written and read before connecting, so the comparison further down
        // shows that connecting does not rewrite it.
        QVERIFY(app::rewriteCommPort(fx->folder(), 1));
        QFile setup(app::setupFilePath(fx->folder()));
        QVERIFY(setup.open(QIODevice::ReadOnly));
        const QByteArray setupBefore = setup.readAll();
        setup.close();
        const quint16 port = startServer({}, true);
        app::session().BuildingName = "Oak Court";
        app::session().CurrentScreen = "Connect";
        app::screens().show(app::ScreenId::Connect);
        QApplication::setActiveWindow(connectScreen());
        // Network fields start hidden because Direct is the choice when the screen opens.
        for (const char *name : {"txtHost", "txtNetworkPort"})
            QVERIFY(!control<QLineEdit>(name)->isVisible());
        QVERIFY(!control<QCheckBox>("chkRfc2217")->isVisible());
        control<QRadioButton>("optNetwork")->click();
        QVERIFY(control<QLineEdit>("txtHost")->isVisible() && control<QCheckBox>("chkRfc2217")->isVisible());
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>("txtHost"));
        // The host is typed with blanks around it, and the address remembered below has none, so
        // the screen trims them.
        QTest::keyClicks(control<QLineEdit>("txtHost"), " 127.0.0.1 ");
        QTest::keyClicks(control<QLineEdit>("txtNetworkPort"), QString::number(port));
        control<QCheckBox>("chkRfc2217")->setChecked(true);
        pressConnect();
        QVERIFY(app::session().Connected);
        QVERIFY(fx->seam.messages.isEmpty());
        QCOMPARE(front->portSettings().baud, 9600u);
        // The history names the line as used, as the command-line tool does.
        QCOMPARE(comm::frmConnect::lineDescription(), QStringLiteral("Network 127.0.0.1:%1").arg(port));
        comm::frmConnect::closeConnection();
        settle();

        auto remembered = [&](const QString &building) {
            // Reopens the database for every lookup, reading what was stored rather than anything
            // the screen still holds.
            return comm::loadNetworkAddress(*db::Database::open(app::session().DatabasePath), building);
        };
        QCOMPARE(remembered("Oak Court"), (comm::NetworkAddress{"127.0.0.1", port, true}));
        // A building with no saved address gives nullopt, not an empty address.
        QCOMPARE(remembered("Elm House"), std::nullopt);
        QVERIFY(setup.open(QIODevice::ReadOnly));
        QCOMPARE(setup.readAll(), setupBefore); // the address lives with the building, not in setup.txt

        // Another building starts empty; the first finds its address again.
        app::session().BuildingName = "Elm House";
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optNetwork")->click();
        QCOMPARE(control<QLineEdit>("txtHost")->text(), QString());
        // Unloading and showing again makes the screen load the fields afresh for Oak Court
        // instead of keeping what is on screen.
        app::screens().unload(app::ScreenId::Connect);
        settle();
        app::session().BuildingName = "Oak Court";
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optNetwork")->click();
        QCOMPARE(control<QLineEdit>("txtHost")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(control<QLineEdit>("txtNetworkPort")->text(), QString::number(port));
        QVERIFY(control<QCheckBox>("chkRfc2217")->isChecked());
        // Going back to Direct hides the network fields again.
        control<QRadioButton>("optDirect")->click();
        QVERIFY(!control<QLineEdit>("txtHost")->isVisible());
    }

    // A building may be named like the program's old name for an address
    // table: the address and that building's tenants never meet, whichever
    // came first, and an address kept under the old name moves at open.
    void addressesNeverMeetABuildingsOwnTables()
    {
        fx->makeDatabase();
        const QString path = app::session().DatabasePath;
        fx->addBuilding("Oak");
        fx->addBuilding("Network:Oak");
        const QList<QStringList> tenants{{"1", "Ann Ames", "101", "555-0101", "1234"}};
        // The tenant rows go into the building named "Network:Oak", which must survive the address
        // being saved for "Oak".
        fx->setTenants("Network:Oak", tenants);
        const comm::NetworkAddress oaks{"10.0.0.5", 4001, true};
        comm::saveNetworkAddress(*db::Database::open(path), "Oak", oaks);
        QCOMPARE(testsupport::tableRows(path, "Network:Oak"), tenants);
        QCOMPARE(comm::loadNetworkAddress(*db::Database::open(path), "Oak"), oaks);
        // The building "Network:Oak" has no address of its own, even though its name holds "Oak".
        QCOMPARE(comm::loadNetworkAddress(*db::Database::open(path), "Network:Oak"), std::nullopt);

        // The address first, then a building of that name.
        comm::saveNetworkAddress(*db::Database::open(path), "Elm", oaks);
        auto database = db::Database::open(path);
        auto main = database->openRecordset(db::kMainTable);
        // A building may still be added under a name that looks like an address entry after the
        // address for "Elm" was saved.
        QCOMPARE(buildings::addBuilding(*database, *main, {"Network:Elm", "1 St", "555", "3", "Pat", "555"}).outcome,
                 buildings::AddOutcome::Added);

        // An address kept under the old name: found under the new one once the file is opened again.
        database->createTable({"Network:Ash", db::kNetworkColumns, {}, {}});
        db::addRows(*database, "Network:Ash", {{"ds1.example", "23", "0"}});
        // Closing every handle forces the next open to be a real one, which is when the old table
        // moves.
        db::Database::closeAll();
        database = db::Database::open(path);
        QCOMPARE(comm::loadNetworkAddress(*database, "Ash"), (comm::NetworkAddress{"ds1.example", 23, false}));
        // After the move the old table is gone, while the tenant table checked next is left
        // untouched.
        QVERIFY(!database->definition("Network:Ash"));
        QCOMPARE(testsupport::tableRows(path, "Network:Oak"), tenants);
    }

    // Choosing Network and typing an address opens nothing: the first byte
    // (and the first name lookup) waits for Connect.
    void nothingGoesOutBeforeConnect()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        app::session().CurrentScreen = "Connect";
        app::screens().show(app::ScreenId::Connect);
        chooseNetwork("127.0.0.1", QString::number(listener.serverPort()), true);
        // Switching to Modem and back must open nothing either.
        control<QRadioButton>("optModem")->click();
        control<QRadioButton>("optNetwork")->click();
        // Long enough for an accept on loopback, so an empty queue means nothing dialled.
        QTest::qWait(200); // a connection begun now would be accepted within this
        QVERIFY(!listener.hasPendingConnections());
        QVERIFY(!connectScreen()->line().IsOpen());

        // Connect: the connection comes, the negotiation starts, and a server
        // that never answers it ends in the message within the connect time-out.
        QByteArray heard;
        // Records whatever the client sends; the listener itself never answers.
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = listener.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [&heard, socket] { heard += socket->readAll(); });
        });
        QElapsedTimer clock;
        clock.start();
        pressConnect();
        // Only the opening offer arrives, because a server that never agrees gets no settings.
        QCOMPARE(heard, ComPortClient::opening());
        QCOMPARE(fx->seam.texts(), (QStringList{"The Tarvix is not responding"}));
        // The wait ends on the scaled connect time-out; twice that is the upper bound allowed.
        QVERIFY(clock.elapsed() < comm::scaled(comm::kConnectTimeout).count() * 2);
        QVERIFY(!connectScreen()->line().IsOpen());
        QVERIFY(control("cmdConnect")->isEnabled() && control("cmdBack")->isEnabled());
        // The failed wait is over on the screen too: nothing left to abort.
        QVERIFY(!control("cmdAbort")->isEnabled());
        QCOMPARE(control<QLabel>("lblStatus")->text(), QString());
    }

    // File > Exit while the connection is being made: the wait ends at once,
    // with no message and no handshake.
    void theProgramEndsDuringTheConnectWait()
    {
        QTcpServer listener; // takes the connection and never answers RFC 2217
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        connect(&listener, &QTcpServer::newConnection, this, [] {
            // Queued with a zero delay, so the exit runs inside the connect wait, after the
            // connection is accepted.
            QTimer::singleShot(0, [] { ui::seam().endProgram(); });
        });
        app::screens().show(app::ScreenId::Connect);
        chooseNetwork("127.0.0.1", QString::number(listener.serverPort()), true);
        QElapsedTimer clock;
        clock.start();
        // No settle() here: the click itself must return once the program is ending, well inside
        // half the time-out.
        QTest::mouseClick(control("cmdConnect"), Qt::LeftButton);
        QVERIFY(ui::seam().ending());
        QVERIFY(clock.elapsed() < comm::scaled(comm::kConnectTimeout).count() / 2);
        QVERIFY(fx->seam.messages.isEmpty());
        QVERIFY(!app::session().Connected);
    }

    // Abort while the connection is made (here a device server that takes it
    // and never answers RFC 2217): a person's click reaches the window first,
    // the wait ends at once, the line is dropped and the screen says it was
    // aborted, as after an aborted dial (no "not found").
    void aRealClickOnAbortEndsTheConnectWait()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        chooseNetwork("127.0.0.1", QString::number(listener.serverPort()), true);
        QString statusWhileConnecting;
        QSignalSpy aborted(control("cmdAbort"), &QPushButton::clicked);
        QTcpSocket *accepted = nullptr;
        // The abort happens from inside newConnection, which fires while the screen is still
        // waiting for the RFC 2217 answer.
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            accepted = listener.nextPendingConnection();
            statusWhileConnecting = control<QLabel>("lblStatus")->text();
            QVERIFY(control("cmdAbort")->isEnabled());
            clickThroughWindow(control("cmdAbort"));
        });
        QElapsedTimer clock;
        clock.start();
        pressConnect();
        QCOMPARE(aborted.count(), 1);
        QVERIFY(clock.elapsed() < comm::scaled(comm::kConnectTimeout).count() / 2);
        QCOMPARE(statusWhileConnecting, QString::fromUtf8("Connecting\u2026"));
        QVERIFY(fx->seam.messages.isEmpty());
        // An abort is not a failure, so no not-found dialog is shown.
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));
        QVERIFY(!app::session().Connected);
        QVERIFY(!connectScreen()->line().IsOpen());
        QVERIFY(!control("cmdAbort")->isEnabled());
        QCOMPARE(control<QLabel>("lblStatus")->text(), QStringLiteral("Aborted"));
        QVERIFY(accepted);
        // The dropped connection shows on the server side only after a round of events, hence the
        // polling check.
        QTRY_COMPARE(accepted->state(), QAbstractSocket::UnconnectedState); // the connection was dropped
    }

    void badAddressesAreRefusedOnTheScreen_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each bad field gives its own message and puts the focus on the field to correct; no line
        // is opened.
        QTest::newRow("no host") << "  " << "4001" << comm::kHostMissing << "txtHost";
        QTest::newRow("blank in the host") << "ds 1" << "4001" << comm::kHostBlanks << "txtHost";
        QTest::newRow("no port") << "ds1" << "" << comm::kPortRange << "txtNetworkPort";
        QTest::newRow("port 0") << "ds1" << "0" << comm::kPortRange << "txtNetworkPort";
        QTest::newRow("port past 65535") << "ds1" << "65536" << comm::kPortRange << "txtNetworkPort";
    }
    void badAddressesAreRefusedOnTheScreen()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        app::screens().show(app::ScreenId::Connect);
        QApplication::setActiveWindow(connectScreen());
        chooseNetwork(host, port, false);
        pressConnect();
        QCOMPARE(fx->seam.texts(), (QStringList{message}));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(!connectScreen()->line().IsOpen());
        QVERIFY(control("cmdConnect")->isEnabled());
        QVERIFY(!app::screens().find(app::ScreenId::NotFound));
    }
    void portBoxTakesDigitsOnly()
    {
        app::screens().show(app::ScreenId::Connect);
        control<QRadioButton>("optNetwork")->click();
        // The letter is refused as it is typed, and the message is shown once.
        QTest::keyClicks(control<QLineEdit>("txtNetworkPort"), "40a01");
        QCOMPARE(control<QLineEdit>("txtNetworkPort")->text(), QStringLiteral("4001"));
        QCOMPARE(fx->seam.texts(), (QStringList{comm::kPortKeys}));
    }

    // A device server that answers but whose controller does not: the
    // not-found dialog names the address that was tried.
    void silentControllerShowsNotFoundWithTheAddress()
    {
        fx->makeDatabase();
        fx->addBuilding("Oak Court");
        app::session().BuildingName = "Oak Court";
        // The front answers but the simulator stays silent, so the connect reaches the link and
        // then finds no controller.
        const quint16 port = startServer({.silent = true}, false);
        app::session().CommPort = 3;
        app::session().CurrentScreen = "Settings";
        app::screens().show(app::ScreenId::Connect);
        chooseNetwork("127.0.0.1", QString::number(port), false);
        pressConnect();
        QVERIFY(!app::session().Connected);
        auto *notFound = app::screens().find(app::ScreenId::NotFound);
        QVERIFY(notFound);
        QCOMPARE(notFound->findChild<QLabel *>("lblNotFound")->text(), QStringLiteral("Tarvix not found at"));
        QCOMPARE(notFound->findChild<QLabel *>("lblCommPort")->text(), QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(fx->seam.messages.isEmpty());
        QVERIFY(!connectScreen()->line().IsOpen());

        // Back on the cable, the dialog names the comm port again.
        app::screens().unload(app::ScreenId::NotFound);
        settle();
        // Set only around this one connect and removed right after it; the front is dropped first,
        // so the simulator's device is free for the direct line.
        qputenv("TARVIX_COMM3", simulator->devicePath().toUtf8());
        front.reset(); // the terminal is the cable's now
        control<QRadioButton>("optDirect")->click();
        pressConnect();
        qunsetenv("TARVIX_COMM3");
        notFound = app::screens().find(app::ScreenId::NotFound);
        QVERIFY(notFound);
        QCOMPARE(notFound->findChild<QLabel *>("lblNotFound")->text(), QStringLiteral("Tarvix not found on Comm"));
        QCOMPARE(notFound->findChild<QLabel *>("lblCommPort")->text(), QStringLiteral("3"));

        // Both attempts are in the building's history, each with its line.
        const QList<history::Entry> attempts =
            history::HistoryStore(*db::Database::open(app::session().DatabasePath)).entries("Oak Court").entries;
        QStringList told;
        for (const history::Entry &attempt : attempts)
            told << attempt.dataSet + " " + history::resultText(attempt) + " " + attempt.via;
        QCOMPARE(told, (QStringList{"connection not found Comm 3",
                                    QStringLiteral("connection not found Network 127.0.0.1:%1").arg(port)}));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(NetworkTest)
#include "tst_network.moc"
