// The simulator is driven through its pseudo-terminal, byte for byte, the way
// the program will drive it: commands and replies, the keypad encodings of
// the read side, framing of split, glued and broken input, every fault flag,
// the modem, the state file and the wire log.
#include "sim/framer.h"
#include "sim/modem.h"
#include "sim/options.h"
#include "sim/simulator.h"
#include "terminal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using sim::Options;
using sim::Simulator;

// Lets the hostile-fault table keep Options in a column.
Q_DECLARE_METATYPE(sim::Options)

namespace {

QByteArray zeros(int n)
{
    return QByteArray(n, '0');
}

QByteArray cr(const QByteArray &text)
{
    return text + '\r';
}

QByteArray modemResult(const QByteArray &text)
{
    // Framed by CR LF on both sides, so "OK" is 6 bytes and "ERROR" is 9, the lengths the modem
    // tests read.
    return "\r\n" + text + "\r\n";
}

// "SW1" with the sixteen facility codes.
QByteArray settings1(const QByteArrayList &codes)
{
    // Codes repeat cyclically: four codes give code i % 4 in position i, and {"123"} gives "123"
    // sixteen times. With 3-character codes the message is 51 bytes.
    QByteArray m = "SW1";
    for (int i = 0; i < 16; ++i)
        m += codes[i % codes.size()];
    return m;
}

// A running simulator and the program's end of its line.
struct Line {
    // Held by pointer so each open can start a fresh simulator whose device the terminal then
    // opens.
    std::unique_ptr<Simulator> sim;
    Terminal terminal;

    bool open(Options options = {})
    {
        sim = std::make_unique<Simulator>(std::move(options));
        QString error;
        // An empty path means the simulator did not start, with the reason in error.
        const QString device = sim->start(&error);
        if (device.isEmpty())
            qWarning() << "simulator did not start:" << error;
        return !device.isEmpty() && terminal.open(device);
    }
    QByteArray exchange(const QByteArray &command, int replyLength)
    {
        terminal.write(command);
        // Reads exactly replyLength bytes; a length of 0 returns at once, so a command expected to
        // get no reply does not wait.
        return terminal.read(replyLength);
    }
};

}  // namespace

class TestSim : public QObject {
    Q_OBJECT
private slots:
    void framer_data();
    void framer();
    void framerStaysBoundedOnNoise();
    void exchanges_data();
    void exchanges();
    void writesStoreWhatTheWireCarries();
    void commandSplitIntoSingleBytes();
    void tenMegabytesOfNoiseThenACommand();
    void partialCommandDroppedAfterSilence();
    void silentNeverAnswers();
    void replyDelayHoldsTheReplyBack();
    void wrongReplyAnswersEveryWrite();
    void failAfterLeavesOneCommandUnanswered();
    void hangupAfterClosesTheLine();
    void noiseComesBeforeTheReply();
    void hostileFaultsSpoilReplies_data();
    void hostileFaultsSpoilReplies();
    void modemEchoAndResultCodes();
    void modemDial_data();
    void modemDial();
    void modemKeyAbortsTheDial();
    void modemHangsUpWhenTerminalCloses();
    void modemLineIsBounded();
    void stateFileFollowsEveryWrite();
    void badStateFileRefusesToStart_data();
    void badStateFileRefusesToStart();
    void logShowsEveryByteWithItsDirection();
    void serialPortTalksToTheSimulator();
    void programPrintsItsDeviceAndSavesState();
    void programServesADeviceServerOneClientAtATime();
    void arguments_data();
    void arguments();
};

// Chunks are fed in order; the table gives the commands expected and the bytes still held at the
// end. Tenant writes carry 38 payload bytes for records 0 and 1 and 22 for higher records.
void TestSim::framer_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<int>("pending");

    const QByteArray sw1 = "SW1" + QByteArray(48, '1');
    const QByteArray sw2 = "SW2" + QByteArray(24, '2');
    const QByteArray ew = "EW" + QByteArray(36, ':');
    const QByteArray mw0 = "MW0+" + QByteArray(38, '3');
    const QByteArray mw17 = "MW17+" + QByteArray(22, '4');
    const QByteArrayList all{"HI", "BY", "SR1", "SR2", "ER", "MR0+", "MR249+", sw1, sw2, ew, mw0, mw17};
    QTest::newRow("every command whole") << all << all << 0;

    QByteArrayList bytes;
    for (char c : mw17)
        bytes << QByteArray(1, c);
    // Fed one byte per call, MW17 still comes out as one whole command.
    QTest::newRow("one byte per write") << bytes << QByteArrayList{mw17} << 0;
    QTest::newRow("split in header, digits and payload")
        << QByteArrayList{"M", "W1", "7", "+44", QByteArray(20, '4')} << QByteArrayList{mw17} << 0;
    // Commands sent back to back without separators are split by their known lengths.
    QTest::newRow("glued") << QByteArrayList{"HIBYSR1" + sw2 + "ER"} << QByteArrayList{"HI", "BY", "SR1", sw2, "ER"} << 0;
    // The explicit length of 8 is needed because the text holds a NUL byte.
    QTest::newRow("garbage before a header") << QByteArrayList{QByteArray("\x00\xffzz\r\nHI", 8)}
                                             << QByteArrayList{"HI"} << 0;
    // Each broken header is dropped and framing resumes at the "HI" inside it; in "HBY" the lone
    // 'H' is dropped and "BY" is found.
    QTest::newRow("broken headers give way to the next")
        << QByteArrayList{"SWHI", "SR3HI", "MW+HI", "MW1234HI", "MRxHI", "EXHI", "HBY"}
        << QByteArrayList{"HI", "HI", "HI", "HI", "HI", "HI", "BY"} << 0;
    // Record 2 has a 16-position phone: the 16 characters after it are not a command.
    QTest::newRow("record number sets the phone length")
        << QByteArrayList{"MW2+" + QByteArray(38, '5')} << QByteArrayList{"MW2+" + QByteArray(22, '5')} << 0;
    // "01" is read as record 1, so the command takes the 38-byte payload.
    QTest::newRow("leading zeros count as the record") << QByteArrayList{"MW01+" + QByteArray(38, '6')}
                                                       << QByteArrayList{"MW01+" + QByteArray(38, '6')} << 0;
    // The 6 bytes of an incomplete command stay pending and nothing is emitted.
    QTest::newRow("partial payload waits") << QByteArrayList{"SW1123"} << QByteArrayList{} << 6;
    // Found by fuzzing: a settings write is the longest command, not a tenant record.
    QTest::newRow("settings write one byte short waits")
        << QByteArrayList{sw1.left(sw1.size() - 1)} << QByteArrayList{} << int(sw1.size() - 1);
    // Payload bytes are not scanned for headers, so the "HI" at the end is part of the EW payload.
    QTest::newRow("payload takes any byte") << QByteArrayList{"EW" + QByteArray(34, 'H') + "HI"}
                                            << QByteArrayList{"EW" + QByteArray(34, 'H') + "HI"} << 0;
    // Lower-case text is not a header and is dropped, leaving nothing pending.
    QTest::newRow("lower case is not a command") << QByteArrayList{"hi", "by", "sr1"} << QByteArrayList{} << 0;
}

void TestSim::framer()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, commands);
    QFETCH(int, pending);

    sim::CommandFramer framer;
    QByteArrayList got;
    for (const QByteArray &chunk : chunks)
        for (const QByteArray &command : framer.feed(chunk))
            got << command;
    QCOMPARE(got, commands);
    QCOMPARE(framer.pending(), pending);
    // The pending limit must hold after every row, not just on noise.
    QVERIFY(framer.pending() <= sim::CommandFramer::kMaxCommand);
}

void TestSim::framerStaysBoundedOnNoise()
{
    // Noise rich in header letters and digits, so partial commands keep forming.
    QRandomGenerator random(4);
    const QByteArray alphabet = "HIBYSWREM12+:0\r\x00\xff";
    sim::CommandFramer framer;
    qint64 commands = 0;
    for (int chunk = 0; chunk < 160; ++chunk) {
        QByteArray noise(65536, Qt::Uninitialized);
        for (char &c : noise)
            c = alphabet[random.bounded(int(alphabet.size()))];
        commands += qint64(framer.feed(noise).size());
        QVERIFY(framer.pending() <= sim::CommandFramer::kMaxCommand);
    }
    // Dropped bytes show the framer discards what it cannot use rather than buffering it.
    QVERIFY(framer.droppedBytes() > 0);
    QVERIFY(commands > 0);  // the noise did contain commands, and they were found
}

// Replies from a new controller: SR1 48 zeros, SR2 the defaults, ER 36 zeros, MR0 and MR1 38
// zeros, higher records 22.
void TestSim::exchanges_data()
{
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArrayList>("replies");  // one per write; empty: no reply
    QTest::addColumn<int>("baud");

    QTest::newRow("handshake") << QByteArrayList{"HI"} << QByteArrayList{"OK\r"} << 0;
    QTest::newRow("new controller settings")
        << QByteArrayList{"SR1", "SR2"}
        << QByteArrayList{cr(zeros(48)), cr("05050505" "72" "40" "000" "5A2917" "101")} << 0;
    QTest::newRow("new controller codes and tenants")
        << QByteArrayList{"ER", "MR0+", "MR1+", "MR2+", "MR249+"}
        << QByteArrayList{cr(zeros(36)), cr(zeros(38)), cr(zeros(38)), cr(zeros(22)), cr(zeros(22))} << 0;
    QTest::newRow("facility codes come back as stored")
        << QByteArrayList{settings1({"000", "255", "007", "120"}), "SR1"}
        << QByteArrayList{"OK\r", cr(QByteArray("000255007120").repeated(4))} << 0;
    // A written ':' is read back as 'A'. In the security code a plain '0' also comes back as 'A'
    // ("102030" gives "1A2A3A"), while the PBX keeps its plain '0' ("9:0" gives "9A0").
    QTest::newRow("relay code and PBX come back with A for zero")
        << QByteArrayList{"SW2" "05100799" "1:" "00" "9:0" "102030" "111", "SR2"}
        << QByteArrayList{"OK\r", cr("05100799" "1A" "00" "9A0" "1A2A3A" "111")} << 0;
    QTest::newRow("lone zeros, star and hash")
        << QByteArrayList{"SW2" "99999999" ":0" "40" "*:#" "000000" "000", "SR2"}
        << QByteArrayList{"OK\r", cr("99999999" "A0" "40" "*A#" "AAAAAA" "000")} << 0;
    // Special codes come back with only ':' turned into 'A'; plain zeros stay.
    QTest::newRow("special codes")
        << QByteArrayList{"EW" "12:300" "::::::" "::::00" "123450" "000000" "987654", "ER"}
        << QByteArrayList{"OK\r", cr("12A300" "AAAAAA" "AAAA00" "123450" "000000" "987654")} << 0;
    QTest::newRow("tenant with a 16-position phone")
        << QByteArrayList{"MW5+" "12:300" "555:1::000000000", "MR5+"}
        << QByteArrayList{"OK\r", cr("12A300" "555A1AA000000000")} << 0;
    QTest::newRow("tenant with a 32-position phone")
        << QByteArrayList{"MW1+" "123456" "9,1*#C:" + zeros(25), "MR1+"}
        << QByteArrayList{"OK\r", cr("123456" "9,1*#CA" + zeros(25))} << 0;
    QTest::newRow("record number with leading zeros")
        << QByteArrayList{"MW007+" "777777" + QByteArray(16, '7'), "MR7+"}
        << QByteArrayList{"OK\r", cr(QByteArray(22, '7'))} << 0;
    // Record 250 is out of range: neither the write nor the read gets a reply, and the "HI" after
    // them shows the line still answers.
    QTest::newRow("record past the last is neither stored nor answered")
        << QByteArrayList{"MW250+" + QByteArray(22, '1'), "MR250+", "HI"} << QByteArrayList{"", "", "OK\r"} << 0;
    QTest::newRow("end of session has no reply") << QByteArrayList{"BY", "HI"} << QByteArrayList{"", "OK\r"} << 0;
    QTest::newRow("glued commands answered in order")
        << QByteArrayList{"HISR1ER"} << QByteArrayList{"OK\r" + cr(zeros(48)) + cr(zeros(36))} << 0;
    QTest::newRow("garbage and broken headers skipped")
        << QByteArrayList{QByteArray("\x00\xffzzSWHI", 8), "hi", "MW1234+HI"} << QByteArrayList{"OK\r", "", "OK\r"}
        << 0;
    // At 38400 baud the simulator paces its output, and the bytes must still match the unpaced
    // rows.
    QTest::newRow("paced line carries the same bytes")
        << QByteArrayList{"HI", settings1({"123"}), "SR1", "HIMR3+"}
        << QByteArrayList{"OK\r", "OK\r", cr(QByteArray("123").repeated(16)), "OK\r" + cr(zeros(22))} << 38400;
}

void TestSim::exchanges()
{
    QFETCH(QByteArrayList, sent);
    QFETCH(QByteArrayList, replies);
    QFETCH(int, baud);

    Line line;
    QVERIFY(line.open({.baud = baud}));
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(line.exchange(sent[i], int(replies[i].size())), replies[i]);
    // Nothing unread may remain, so no command got a reply longer than expected.
    QCOMPARE(line.terminal.received(), QByteArray());
}

// Memory keeps written fields as the wire carried them, colons included; the 'A' form appears only
// in read replies.
void TestSim::writesStoreWhatTheWireCarries()
{
    Line line;
    QVERIFY(line.open());
    QCOMPARE(line.exchange(settings1({"001", "002", "003", "004"}), 3), "OK\r");
    QCOMPARE(line.exchange("SW2" "05100799" "1:" "00" "9:0" "102030" "011", 3), "OK\r");
    QCOMPARE(line.exchange("EW" "12:300" + zeros(30), 3), "OK\r");
    QCOMPARE(line.exchange("MW249+" "1234:0" "555:1::000000000", 3), "OK\r");

    const sim::Memory &m = line.sim->memory();
    QCOMPARE(m.facilityCodes[0], "001");
    QCOMPARE(m.facilityCodes[15], "004");
    QCOMPARE(m.relayTimes[1], "10");
    QCOMPARE(m.relayCode, "1:");
    QCOMPARE(m.maxCallTime, "00");
    QCOMPARE(m.pbxNumber, "9:0");
    QCOMPARE(m.securityCode, "102030");
    QCOMPARE(m.switches, "011");
    QCOMPARE(m.specialCodes[0], "12:300");
    QCOMPARE(m.specialCodes[1], zeros(6));
    QCOMPARE(m.tenants[249].code, "1234:0");
    QCOMPARE(m.tenants[249].phone, "555:1::000000000");
    // Record 248 still equals a new controller's, so a tenant write touches one record only.
    QCOMPARE(m.tenants[248], sim::Memory::newController().tenants[248]);
    QCOMPARE(line.sim->commands().size(), 4);
    QCOMPARE(line.sim->commands().last(), "MW249+" "1234:0" "555:1::000000000");
}

void TestSim::commandSplitIntoSingleBytes()
{
    Line line;
    QVERIFY(line.open());
    const QByteArray command = "MW12+" "1:1:1:" "1234567890123456";
    // Each byte is drained and events are processed before the next, so the simulator receives the
    // command in 22 separate reads.
    for (char c : command) {
        line.terminal.write(QByteArray(1, c));
        QVERIFY(line.terminal.waitWritten());
        QCoreApplication::processEvents();
    }
    QCOMPARE(line.terminal.read(3), "OK\r");
    QCOMPARE(line.sim->memory().tenants[12].phone, "1234567890123456");
}

void TestSim::tenMegabytesOfNoiseThenACommand()
{
    // Every fragment breaks off before it completes a command, so the line
    // must be quiet until the handshake after it.
    const QByteArrayList fragments{"SX", "SW3", "SR9", "MW+", "MW1234", "MR12x", "EQ", "HA", "BX", "M", "E"};
    QRandomGenerator random(7);
    QByteArray noise;
    noise.reserve(10 * 1024 * 1024 + 64);
    while (noise.size() < 10 * 1024 * 1024) {
        noise += fragments[random.bounded(int(fragments.size()))];
        noise += char(random.bounded(0x80, 0x100));
    }

    Line line;
    QVERIFY(line.open());
    line.terminal.write(noise + "HI");
    // 10 MiB takes long to drain through a pseudo-terminal, hence the 60-second guard.
    QVERIFY(line.terminal.waitWritten(60000));
    QCOMPARE(line.terminal.read(3), "OK\r");
    // Every noise byte is counted as dropped, and only the handshake is logged as a command.
    QVERIFY(line.sim->droppedBytes() >= noise.size());
    QCOMPARE(line.sim->commands(), QByteArrayList{"HI"});
}

void TestSim::partialCommandDroppedAfterSilence()
{
    Line line;
    // After 50 ms of silence the partial command is discarded, and partialDropped carries its
    // length, 10.
    QVERIFY(line.open({.frameTimeoutMs = 50}));
    QSignalSpy dropped(line.sim.get(), &Simulator::partialDropped);
    line.terminal.write(settings1({"123"}).left(10));
    QVERIFY(dropped.wait(Terminal::kGuardMs));
    QCOMPARE(dropped.first().first().toInt(), 10);
    QCOMPARE(line.exchange("HI", 3), "OK\r");
}

void TestSim::silentNeverAnswers()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("wire.log");
    Line line;
    QVERIFY(line.open({.silent = true, .logFile = log}));
    QSignalSpy handled(line.sim.get(), &Simulator::commandHandled);
    line.terminal.write("HI" "SR1" + settings1({"999"}) + "MR0+");
    // Four commands were sent: HI, SR1, the SW1 write and MR0+.
    while (handled.size() < 4)
        QVERIFY(handled.wait(Terminal::kGuardMs));
    for (const QList<QVariant> &args : handled)
        QCOMPARE(args.at(1).toByteArray(), QByteArray());
    QCOMPARE(line.sim->memory().facilityCodes[3], "999");  // it heard the write, it just does not say so

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains(" IN  "));
    QVERIFY(!text.contains(" OUT "));
}

void TestSim::replyDelayHoldsTheReplyBack()
{
    // Only a lower bound: the reply may come later on a busy machine, never sooner.
    Line line;
    // Latency and reply delay add up to the 100 ms lower bound checked below.
    QVERIFY(line.open({.latencyMs = 40, .replyDelayMs = 60}));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(line.exchange("HI", 3), "OK\r");
    QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
}

void TestSim::wrongReplyAnswersEveryWrite()
{
    Line line;
    QVERIFY(line.open({.wrongReply = QByteArray("ok\r")}));
    QCOMPARE(line.exchange(settings1({"123"}), 3), "ok\r");
    QCOMPARE(line.exchange("SW2" + zeros(24), 3), "ok\r");
    QCOMPARE(line.exchange("EW" + zeros(36), 3), "ok\r");
    QCOMPARE(line.exchange("MW3+" + zeros(22), 3), "ok\r");
    // Handshake and reads are not writes.
    QCOMPARE(line.exchange("HI", 3), "OK\r");
    // Reads back "123" for every code: the first write was stored even though its reply was wrong.
    // 49 is 48 digits and CR.
    QCOMPARE(line.exchange("SR1", 49), cr(QByteArray("123").repeated(16)));

    // With --wrong-reply-all they are answered wrongly too.
    Line all;
    QVERIFY(all.open({.wrongReply = QByteArray("ER\r"), .wrongReplyAll = true}));
    QCOMPARE(all.exchange("HI", 3), "ER\r");
    QCOMPARE(all.exchange("SR1", 3), "ER\r");
    QCOMPARE(all.exchange("MR0+", 3), "ER\r");
}

void TestSim::failAfterLeavesOneCommandUnanswered()
{
    Line line;
    // Two commands are answered; the third, a write, gets no reply.
    QVERIFY(line.open({.failAfter = 2}));
    QCOMPARE(line.exchange("HI", 3), "OK\r");
    QCOMPARE(line.exchange(settings1({"111"}), 3), "OK\r");
    line.terminal.write(settings1({"222"}));
    // The fourth command's reply is the next thing on the line.
    QCOMPARE(line.exchange("SR1", 49), cr(QByteArray("111").repeated(16)));
    QCOMPARE(line.sim->commands().size(), 4);
}

void TestSim::hangupAfterClosesTheLine()
{
    Line line;
    QVERIFY(line.open({.hangupAfter = 2}));
    QSignalSpy closed(line.sim.get(), &Simulator::lineClosed);
    QCOMPARE(line.exchange("HI", 3), "OK\r");
    // SR2's reply is 24 characters and CR.
    QCOMPARE(line.exchange("SR2", 25).size(), 25);  // the last reply still gets through
    QVERIFY(line.terminal.waitClosed());
    QCOMPARE(closed.size(), 1);
    // After the hangup the simulator is no longer running.
    QVERIFY(!line.sim->isRunning());
}

void TestSim::noiseComesBeforeTheReply()
{
    Line line;
    QVERIFY(line.open({.noise = true}));
    // Reading 5 and 39 bytes leaves two bytes for kNoise ahead of each reply.
    QCOMPARE(line.exchange("HI", 5), sim::kNoise + "OK\r");
    QCOMPARE(line.exchange("ER", 39), sim::kNoise + cr(zeros(36)));
}

void TestSim::hostileFaultsSpoilReplies_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<QByteArrayList>("commands");
    // Each read asks one byte more than expected, with a 300 ms guard, so an overlong reply fails;
    // the endless row reads exactly 300 bytes.
    QTest::addColumn<QByteArrayList>("replies"); // what each command gets, read with a short guard
    // cutReply 1 drops the final CR; padReply adds zeros before it; garbage turns the first byte
    // into DEL.
    QTest::newRow("cut") << Options{.cutReply = 1} << QByteArrayList{"HI", "ER"}
                         << QByteArrayList{"OK", zeros(36)};
    QTest::newRow("padded") << Options{.padReply = 2} << QByteArrayList{"HI"} << QByteArrayList{"OK00\r"};
    QTest::newRow("garbage") << Options{.garbage = true} << QByteArrayList{"HI", "ER"}
                             << QByteArrayList{"\x7fK\r", "\x7f" + cr(zeros(35))};
    // The second acknowledgement comes with the first; the command after it is lost, not stored.
    QTest::newRow("extra acknowledgement") << Options{.extraAckAfter = 1}
                                           << QByteArrayList{"HI", "EW" + QByteArray(36, '1'), "ER"}
                                           << QByteArrayList{"OK\rOK\r", "", cr(zeros(36))};
    // Pacing the three bytes of "OK\r" 20 ms apart makes the exchange take at least 40 ms.
    QTest::newRow("drip") << Options{.dripMs = 20} << QByteArrayList{"HI"} << QByteArrayList{"OK\r"};
    QTest::newRow("endless") << Options{.endless = true} << QByteArrayList{"HI"} << QByteArrayList{QByteArray(300, '7')};
}

void TestSim::hostileFaultsSpoilReplies()
{
    QFETCH(Options, options);
    QFETCH(QByteArrayList, commands);
    QFETCH(QByteArrayList, replies);
    Line line;
    QVERIFY(line.open(options));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < commands.size(); ++i) {
        line.terminal.write(commands[i]);
        // A row expecting no reply waits the full 300 ms and reads nothing.
        QCOMPARE(line.terminal.read(int(replies[i].size()) + (options.endless ? 0 : 1), 300), replies[i]);
    }
    if (options.dripMs > 0)
        QVERIFY(clock.elapsed() >= 2 * options.dripMs);
    if (options.extraAckAfter > 0)
        QCOMPARE(line.sim->memory().specialCodes[0], zeros(6)); // the lost write was not carried out
}

void TestSim::modemEchoAndResultCodes()
{
    Line line;
    QVERIFY(line.open({.modem = true}));
    // Echo is on at start: the command comes back before its result, 3 + 6 bytes.
    QCOMPARE(line.exchange("AT\r", 9), "AT\r" + modemResult("OK"));
    // ATE0 is still echoed, since echo turns off only after the command is handled.
    QCOMPARE(line.exchange("ATE0\r", 11), "ATE0\r" + modemResult("OK"));
    QCOMPARE(line.exchange("AT\r", 6), modemResult("OK"));
    // An unknown command gives ERROR.
    QCOMPARE(line.exchange("ATX9\r", 9), modemResult("ERROR"));
    // Not yet connected: the controller does not hear the handshake, the modem ignores it.
    line.terminal.write("HI\r");
    QCOMPARE(line.exchange("ATH0\r", 6), modemResult("OK"));
    // In command mode the modem neither passes HI to the controller nor answers it.
    QVERIFY(line.sim->commands().isEmpty());
}

void TestSim::modemDial_data()
{
    QTest::addColumn<QByteArray>("result");
    for (const char *result : {"CONNECT 9600", "BUSY", "NO CARRIER", "NO ANSWER", "NO DIALTONE"})
        QTest::newRow(result) << QByteArray(result);
}

void TestSim::modemDial()
{
    QFETCH(QByteArray, result);
    Line line;
    QVERIFY(line.open({.modem = true, .dialDelayMs = 10, .dialResult = result}));
    QCOMPARE(line.exchange("ATE0\r", 11), "ATE0\r" + modemResult("OK"));
    line.terminal.write("ATDT");
    line.terminal.write("9,51");
    line.terminal.write("\r");
    // The dial is sent in three writes; the result comes after the dial delay, 4 framing bytes
    // longer than its text.
    QCOMPARE(line.terminal.read(int(result.size()) + 4), modemResult(result));
    QCOMPARE(line.sim->modem().lastDialed(), "9,51");

    if (result.startsWith("CONNECT")) {
        QCOMPARE(line.exchange("HI", 3), "OK\r");
        // The controller hangs up when the session ends.
        QCOMPARE(line.exchange("BY", 14), modemResult("NO CARRIER"));
        QCOMPARE(line.sim->commands(), (QByteArrayList{"HI", "BY"}));
    } else {
        QCOMPARE(line.exchange("ATH0\r", 6), modemResult("OK"));
        QVERIFY(line.sim->commands().isEmpty());
    }
}

void TestSim::modemKeyAbortsTheDial()
{
    Line line;
    // A 60-second dial delay keeps the dial pending; any byte aborts it with NO CARRIER.
    QVERIFY(line.open({.modem = true, .dialDelayMs = 60000}));
    QCOMPARE(line.exchange("ATDT5\r", 6), "ATDT5\r");
    QCOMPARE(line.exchange("x", 14), modemResult("NO CARRIER"));
    QCOMPARE(line.exchange("AT\r", 9), "AT\r" + modemResult("OK"));
}

void TestSim::modemHangsUpWhenTerminalCloses()
{
    Line line;
    QVERIFY(line.open({.modem = true, .dialDelayMs = 0}));
    QSignalSpy closed(line.sim.get(), &Simulator::terminalClosed);
    QCOMPARE(line.exchange("ATE0\r", 11), "ATE0\r" + modemResult("OK"));
    // CONNECT 9600 is 12 characters plus 4 framing bytes.
    QCOMPARE(line.exchange("ATDT1\r", 16), modemResult("CONNECT 9600"));
    QCOMPARE(line.exchange("HI", 3), "OK\r");
    QCOMPARE(line.sim->modem().mode(), sim::HayesModem::Mode::Online);

    // Closing the program's end makes the simulator report terminalClosed and put the modem back
    // in command mode.
    line.terminal.close();
    QVERIFY(closed.wait(Terminal::kGuardMs));
    QCOMPARE(line.sim->modem().mode(), sim::HayesModem::Mode::Command);

    // Opened again: a modem fresh in command mode, echo on.
    QVERIFY(line.terminal.open(line.sim->devicePath()));
    // The echo of ATE0 shows the earlier ATE0 was forgotten.
    QCOMPARE(line.exchange("ATE0\r", 11), "ATE0\r" + modemResult("OK"));
}

void TestSim::modemLineIsBounded()
{
    sim::HayesModem modem;
    modem.feed("ATE0\r");
    // 1 MiB without a CR: the modem replies nothing while the line overflows.
    const QByteArray endless(1024 * 1024, 'A');
    QVERIFY(modem.feed(endless).toLine.isEmpty());
    // The CR then gives ERROR for the overlong line, and the modem answers normally afterwards.
    QCOMPARE(modem.feed("\r").toLine, modemResult("ERROR"));
    QCOMPARE(modem.feed("AT\r").toLine, modemResult("OK"));
}

void TestSim::stateFileFollowsEveryWrite()
{
    QTemporaryDir dir;
    const QString state = dir.filePath("s.json");
    const QByteArray codes = QByteArray("001002003004").repeated(4);
    {
        Line line;
        QVERIFY(line.open({.stateFile = state}));
        QCOMPARE(line.exchange("SW1" + codes, 3), "OK\r");
        QCOMPARE(line.exchange("MW2+" "12:300" "555:1::000000000", 3), "OK\r");

        QFile f(state);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The state file is written after each write command, before the simulator stops.
        const QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
        QByteArray saved;
        for (const QJsonValue &v : json["facilityCodes"].toArray())
            saved += v.toString().toLatin1();
        QCOMPARE(saved, codes);
        QCOMPARE(json["tenants"].toArray()[2].toObject()["phone"].toString(), "555:1::000000000");
        // Fields never written are saved too, with their defaults.
        QCOMPARE(json["securityCode"].toString(), "502917");
    }
    // A new simulator on the same file starts with that memory.
    Line again;
    // A new simulator on the same file starts from the saved memory, and reads give the 'A' form
    // of the saved tenant.
    QVERIFY(again.open({.stateFile = state}));
    QCOMPARE(again.exchange("SR1", 49), cr(codes));
    QCOMPARE(again.exchange("MR2+", 23), cr("12A300" "555A1AA000000000"));
}

void TestSim::badStateFileRefusesToStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{facility");
    QTest::newRow("field of the wrong width") << QByteArray(R"({"relayCode": "7"})");
    QTest::newRow("too few facility codes") << QByteArray(R"({"facilityCodes": ["000"]})");
    QTest::newRow("phone of the wrong width") << QByteArray(R"({"tenants": [{"code": "000000", "phone": "0000"}]})");
    QTest::newRow("switch not a text") << QByteArray(R"({"switches": {"keyless": 1}})");
}

void TestSim::badStateFileRefusesToStart()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString state = dir.filePath("s.json");
    QFile f(state);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // Each bad file makes start return no device, give an error text, and leave the simulator
    // stopped.
    Simulator simulator({.stateFile = state});
    QString error;
    QVERIFY(simulator.start(&error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!simulator.isRunning());
}

void TestSim::logShowsEveryByteWithItsDirection()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("wire.log");
    Line line;
    QVERIFY(line.open({.logFile = log}));
    // Each log line shows the direction, the bytes quoted with escapes, and the count in brackets.
    QCOMPARE(line.exchange(QByteArray("\x01HI", 3), 3), "OK\r");

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArrayList lines = f.readAll().split('\n');
    auto has = [&](const QByteArray &part) {
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.contains(part); });
    };
    QVERIFY(has(R"( IN  "\x01HI" (3))"));
    QVERIFY(has(R"( OUT "OK\r" (3))"));
    // Each line starts with the date and time.
    QVERIFY(QDateTime::fromString(QString::fromLatin1(lines.first().left(23)), Qt::ISODateWithMs).isValid());
}

void TestSim::serialPortTalksToTheSimulator()
{
    Simulator simulator;
    const QString device = simulator.start();
    QVERIFY(!device.isEmpty());
    QSerialPort port(device);
    // A standard serial port opened on the pseudo-terminal accepts a baud rate and reaches the
    // simulator.
    port.setBaudRate(QSerialPort::Baud9600);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QSignalSpy ready(&port, &QSerialPort::readyRead);
    port.write("HI");
    while (port.bytesAvailable() < 3)
        QVERIFY(ready.wait(Terminal::kGuardMs));
    QCOMPARE(port.readAll(), "OK\r");
}

void TestSim::programPrintsItsDeviceAndSavesState()
{
    QTemporaryDir dir;
    const QString state = dir.filePath("s.json");
    QProcess program;
    // The program prints its device path as its first line of output.
    program.start(TARVIX_SIM_PROGRAM, {"--state", state});
    QVERIFY(program.waitForStarted());
    while (!program.canReadLine())
        QVERIFY(program.waitForReadyRead(Terminal::kGuardMs));
    const QString device = QString::fromLocal8Bit(program.readLine()).trimmed();
    QVERIFY(device.startsWith("/dev/"));

    Terminal terminal;
    QVERIFY(terminal.open(device));
    const QByteArray codes = QByteArray("255000017128").repeated(4);
    terminal.write("SW1" + codes);
    QCOMPARE(terminal.read(3), "OK\r");

    QFile f(state);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonArray saved = QJsonDocument::fromJson(f.readAll()).object()["facilityCodes"].toArray();
    QCOMPARE(saved.size(), 16);
    QCOMPARE(saved[0].toString(), "255");
    QCOMPARE(saved[15].toString(), "128");

    // On SIGTERM the program must exit normally with code 0.
    program.terminate();  // SIGTERM
    QVERIFY(program.waitForFinished(Terminal::kGuardMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

namespace {

// Reads from the socket until `count` bytes have come, within the guard time.
QByteArray receive(QTcpSocket &socket, int count)
{
    QByteArray got;
    while (got.size() < count) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(Terminal::kGuardMs))
            break;
        got += socket.read(count - got.size());
    }
    return got;
}

QByteArray octets(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

}  // namespace

// tarvix-sim --tcp 0 --rfc2217: it prints the address, answers the COM port
// negotiation, carries the controller's line, and serves a second client once
// the first has gone.
void TestSim::programServesADeviceServerOneClientAtATime()
{
    QProcess program;
    program.start(TARVIX_SIM_PROGRAM, {"--tcp", "0", "--rfc2217"});
    QVERIFY(program.waitForStarted());
    while (!program.canReadLine())
        QVERIFY(program.waitForReadyRead(Terminal::kGuardMs));
    const QString address = QString::fromLocal8Bit(program.readLine()).trimmed();
    QVERIFY2(address.startsWith("127.0.0.1:"), qPrintable(address));
    const quint16 port = quint16(address.mid(10).toUInt());

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(Terminal::kGuardMs));
    // Telnet bytes: 255 is IAC, 251 WILL, 253 DO, and 44 the COM port option.
    first.write(octets({255, 251, 44}));  // WILL COM-PORT-OPTION
    QCOMPARE(receive(first, 3), octets({255, 253, 44}));
    // A SET-BAUDRATE subnegotiation carries 9600 as 0x2580. The server answers with code 101, the
    // request code plus 100, and echoes the rate.
    first.write(octets({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}));  // 9600 baud
    QCOMPARE(receive(first, 10), octets({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}));
    first.write("HI");
    QCOMPARE(receive(first, 3), QByteArray("OK\r"));

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    // The system accepts the second connection, but the program serves one client, so its HI gets
    // no reply within 300 ms.
    QVERIFY(second.waitForConnected(Terminal::kGuardMs));  // taken by the system, not yet served
    second.write("HI");
    QVERIFY(!second.waitForReadyRead(300));
    first.disconnectFromHost();
    // Once the first client leaves, the queued HI is answered.
    QCOMPARE(receive(second, 3), QByteArray("OK\r"));

    program.terminate();
    QVERIFY(program.waitForFinished(Terminal::kGuardMs));
    QCOMPARE(program.exitCode(), 0);
}

void TestSim::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("dialResult");
    QTest::addColumn<QByteArray>("wrongReply");

    QTest::newRow("defaults") << QStringList{} << true << QByteArray("CONNECT 9600") << QByteArray();
    QTest::newRow("dial result in any case") << QStringList{"--dial-result", "no carrier"} << true
                                             << QByteArray("NO CARRIER") << QByteArray();
    // Dial results are matched against a fixed list, ignoring case; RING is not in it.
    QTest::newRow("unknown dial result") << QStringList{"--dial-result", "RING"} << false << QByteArray() << QByteArray();
    // Escapes in the wrong reply are decoded, \x00 included, giving 4 bytes.
    QTest::newRow("wrong reply with escapes") << QStringList{"--wrong-reply", R"(ok\r\x00)"} << true
                                              << QByteArray("CONNECT 9600") << QByteArray("ok\r\0", 4);
    QTest::newRow("wrong reply everywhere without its text") << QStringList{"--wrong-reply-all"} << false
                                                             << QByteArray() << QByteArray();
    QTest::newRow("negative count") << QStringList{"--fail-after", "-1"} << false << QByteArray() << QByteArray();
    QTest::newRow("baud of zero") << QStringList{"--baud", "0"} << false << QByteArray() << QByteArray();
    QTest::newRow("unknown flag") << QStringList{"--fast"} << false << QByteArray() << QByteArray();
    QTest::newRow("stray argument") << QStringList{"9600"} << false << QByteArray() << QByteArray();
    QTest::newRow("device server on any port, RFC 2217") << QStringList{"--tcp", "0", "--rfc2217"} << true
                                                        << QByteArray("CONNECT 9600") << QByteArray();
    QTest::newRow("RFC 2217 without a device server") << QStringList{"--rfc2217"} << false << QByteArray() << QByteArray();
    QTest::newRow("port past 65535") << QStringList{"--tcp", "65536"} << false << QByteArray() << QByteArray();
    QTest::newRow("negative port") << QStringList{"--tcp", "-1"} << false << QByteArray() << QByteArray();
    QTest::newRow("every hostile fault of the line") << QStringList{"--extra-ack-after", "3", "--cut-reply", "1",
                                                                    "--pad-reply", "1", "--garbage", "--endless",
                                                                    "--drip", "1000", "--vanish-after", "0"}
                                                     << true << QByteArray("CONNECT 9600") << QByteArray();
    QTest::newRow("Telnet floods on a device server") << QStringList{"--tcp", "0", "--open-subnegotiation",
                                                                     "--negotiation-flood"}
                                                      << true << QByteArray("CONNECT 9600") << QByteArray();
    QTest::newRow("a Telnet flood without a device server") << QStringList{"--negotiation-flood"} << false
                                                            << QByteArray() << QByteArray();
    // An extra-ack count must be at least 1.
    QTest::newRow("an extra acknowledgement after command 0") << QStringList{"--extra-ack-after", "0"} << false
                                                              << QByteArray() << QByteArray();
}

void TestSim::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QFETCH(QByteArray, dialResult);
    QFETCH(QByteArray, wrongReply);

    // The program name is added as argument 0, so the listed arguments start at position 1.
    const sim::ParsedArguments parsed = sim::parseArguments(QStringList{"tarvix-sim"} + args);
    QCOMPARE(parsed.error.isEmpty(), valid);
    if (!valid)
        return;
    QCOMPARE(parsed.options.dialResult, dialResult);
    // An unset wrong reply is compared as an empty array.
    QCOMPARE(parsed.options.wrongReply.value_or(QByteArray()), wrongReply);
}

// Builds main with a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
