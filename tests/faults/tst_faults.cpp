// Every write and read of the program against every fault the simulator can
// put on a real pseudo-terminal, through the real screens offscreen, on the
// cable and again over the network (the simulator's loopback device server,
// raw TCP and RFC 2217), with the network's own faults beside: each cell
// checks the message the user gets, that the program neither hangs past its
// time-outs nor crashes, and what the database holds afterwards. A hostile
// peer's faults (a stray acknowledgement, replies cut, padded or garbled, a
// stream without end, a drip, a line that vanishes, Telnet floods) are columns
// too: no cell reports a transfer successful unless the simulator's memory
// holds what the program meant to send, and memory stays bounded. The whole
// matrix is printed as a table at the end.
#include "db/buildingtables.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "link/timeouts.h"
#include "db/recordset.h"
#include "history/historystore.h"
#include "settings/frmsettings.h"
#include "settings/settingsstore.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodesstore.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "sim/simulator.h"
#include "sim/tcpfront.h"
#include "specialcodes/frmspecialcodes.h"
#include "support/appfixture.h"
#include "tenants/frmprogress.h"
#include "tenants/frmtransmittenants.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTcpServer>
#include <QTest>

#include <map>

using testsupport::AppFixture;
using testsupport::settle;
using testsupport::tableRows;

namespace {

const QString kBuilding = QStringLiteral("Oak Court");
const QString kTransferred = QStringLiteral("Your data was transferred successfully");
const QString kNotVerified = QStringLiteral("The Tarvix did not verify that your transmission was successful");
const QString kTransferError = QStringLiteral("There was an error in transferring your data");
const QString kNotResponding = QStringLiteral("The Tarvix is not responding");

enum class Op { SettingsWrite, SettingsRead, CodesWrite, CodesRead, TenantsWrite, TenantsRead, Handshake, ModemDial };
// On the network, a hang-up is the connection dropping mid-transfer and a port
// gone is the device server gone; the last three are the network's own.
enum class Fault { None, Silent, SlowWithin, PastTimeout, WrongReply, Noise, FailLast, HangupMidway, PortGone,
                   ExtraAck, Cut, Pad, Garbage, Endless, Drip, Vanish,
                   Unresolvable, Refused, NoNegotiation, OpenSubnegotiation, NegotiationFlood };
enum class Transport { Serial, Tcp, Rfc2217 };

const std::map<Op, QString> kOpNames{
    {Op::SettingsWrite, "settings write"}, {Op::SettingsRead, "settings read"}, {Op::CodesWrite, "codes write"},
    {Op::CodesRead, "codes read"},         {Op::TenantsWrite, "tenants write"}, {Op::TenantsRead, "tenants read"},
    {Op::Handshake, "handshake"},          {Op::ModemDial, "modem dial"}};
const std::map<Fault, QString> kFaultNames{
    {Fault::None, "none"},           {Fault::Silent, "silent"},           {Fault::SlowWithin, "slow"},
    {Fault::PastTimeout, "past"},    {Fault::WrongReply, "wrong"},        {Fault::Noise, "noise"},
    {Fault::FailLast, "fail-after"}, {Fault::HangupMidway, "hang-up"},    {Fault::PortGone, "port gone"},
    {Fault::ExtraAck, "extra OK"},   {Fault::Cut, "cut"},                 {Fault::Pad, "padded"},
    {Fault::Garbage, "garbage"},     {Fault::Endless, "endless"},         {Fault::Drip, "drip"},
    {Fault::Vanish, "vanish"},
    {Fault::Unresolvable, "no host"}, {Fault::Refused, "refused"},        {Fault::NoNegotiation, "no rfc2217"},
    {Fault::OpenSubnegotiation, "open SB"}, {Fault::NegotiationFlood, "flood"}};
const std::map<Transport, QString> kTransportNames{
    {Transport::Serial, QString()}, {Transport::Tcp, " tcp"}, {Transport::Rfc2217, " rfc2217"}};

bool networkFault(Fault fault) { return fault >= Fault::Unresolvable; }

// How many controller commands an operation sends; the fail-after and
// hang-up faults strike its last one, so every operation meets them mid-way.
int commandsOf(Op op)
{
    switch (op) {
    case Op::SettingsWrite:
    case Op::SettingsRead: return 2;
    case Op::TenantsWrite:
    case Op::TenantsRead: return 3;
    default: return 1;
    }
}

bool isWrite(Op op) { return op == Op::SettingsWrite || op == Op::CodesWrite || op == Op::TenantsWrite; }
bool connects(Op op) { return op == Op::Handshake || op == Op::ModemDial; }

// The network's own faults strike while connecting; the modem is the cable's.
bool applies(Op op, Transport transport, Fault fault)
{
    if (transport == Transport::Serial)
        return !networkFault(fault);
    if (op == Op::ModemDial)
        return false;
    if (networkFault(fault))
        return op == Op::Handshake &&
               ((fault != Fault::NoNegotiation && fault != Fault::OpenSubnegotiation) || transport == Transport::Rfc2217);
    return true;
}

// The wait an operation's time-outs allow for one reply.
comm::milliseconds replyTimeout(Op op)
{
    return comm::scaled(connects(op) ? comm::kHandshakeTimeout : comm::kCommandTimeout);
}

// What the fault does to this operation, which decides what the user is told.
enum class Effect { Answered, Unanswered, Garbled, LineGone };

Effect effectOf(Op op, Fault fault)
{
    switch (fault) {
    case Fault::None:
    case Fault::SlowWithin: return Effect::Answered;
    case Fault::WrongReply:
    case Fault::Cut:
    case Fault::Pad:
    case Fault::Garbage:
    case Fault::Endless: return Effect::Garbled;
    // Both acknowledgements end with "OK" CR, all a handshake asks for.
    case Fault::ExtraAck: return connects(op) ? Effect::Answered : Effect::Garbled;
    // An acknowledgement drips in within its time; a whole reply does not.
    case Fault::Drip: return connects(op) || isWrite(op) ? Effect::Answered : Effect::Garbled;
    // Characters before the handshake's "OK" CR do not stop it connecting.
    case Fault::Noise: return connects(op) ? Effect::Answered : Effect::Garbled;
    case Fault::Silent:
    case Fault::PastTimeout:
    case Fault::FailLast: return Effect::Unanswered;
    case Fault::HangupMidway:
    case Fault::PortGone:
    case Fault::Vanish:
    case Fault::OpenSubnegotiation:
    case Fault::NegotiationFlood:
    case Fault::Unresolvable:
    case Fault::Refused:
    case Fault::NoNegotiation: return Effect::LineGone;
    }
    return Effect::Answered;
}

struct Expected {
    QStringList messages;
    bool programEnds = false;
};

// The product's answer to each kind of trouble, screen by screen.
Expected expectedFor(Op op, Effect effect)
{
    switch (op) {
    case Op::SettingsWrite:
    case Op::CodesWrite:
        if (effect == Effect::Answered)
            return {{kTransferred}};
        if (effect == Effect::LineGone)
            return {{kTransferError}, true};
        return {{kNotVerified}};
    case Op::TenantsWrite:
        if (effect == Effect::Answered)
            return {{kTransferred}};
        if (effect == Effect::LineGone)
            return {{kNotResponding}};
        return {{kNotVerified}};
    case Op::SettingsRead:
    case Op::CodesRead:
    case Op::TenantsRead:
        // A read shows what came, silence as empty fields; a reply in the
        // wrong form or a line that went away is reported.
        return effect == Effect::LineGone || effect == Effect::Garbled ? Expected{{kNotResponding}} : Expected{};
    case Op::Handshake:
    case Op::ModemDial:
        // A controller that does not answer "OK" leads to the not-found screen
        // without a message; a line that fails under the program is reported.
        return effect == Effect::LineGone ? Expected{{kNotResponding}} : Expected{};
    }
    return {};
}

// A controller whose memory differs from the database everywhere a read looks.
sim::Memory controllerMemory()
{
    sim::Memory memory = sim::Memory::newController();
    memory.relayTimes[0] = "17";
    memory.facilityCodes[0] = "246";
    memory.specialCodes[0] = "987654";
    memory.tenants.resize(sim::kTenantRecords, {QByteArray(6, '0'), {}});
    for (int record = 0; record < sim::kTenantRecords; ++record)
        memory.tenants[record].phone = QByteArray(sim::phoneWidth(record), '0');
    memory.tenants[2].code = "864213"; // the last of the three records the tenant screens exchange
    return memory;
}

struct Cell {
    Op op;
    Transport transport;
    Fault fault;
    bool passed = false;
    qint64 elapsedMs = 0;
};

} // namespace

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Transport)

class FaultMatrixTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::TcpFront> front;
    QList<Cell> cells;

    sim::Options optionsFor(Op op, Fault fault)
    {
        sim::Options options{.modem = op == Op::ModemDial, .dialDelayMs = 20, .memory = controllerMemory()};
        const int timeoutMs = int(replyTimeout(op).count());
        const int last = commandsOf(op) - 1;
        switch (fault) {
        case Fault::None:
        case Fault::PortGone:
        case Fault::Unresolvable:
        case Fault::Refused:
        case Fault::NoNegotiation:
        case Fault::OpenSubnegotiation:
        case Fault::NegotiationFlood: break;
        case Fault::Silent: options.silent = true; break;
        case Fault::SlowWithin: options.replyDelayMs = timeoutMs / 4; break;
        case Fault::PastTimeout: options.replyDelayMs = timeoutMs * 3 / 2; break;
        case Fault::WrongReply:
            options.wrongReply = QByteArray("ER\r");
            options.wrongReplyAll = true;
            break;
        case Fault::Noise: options.noise = true; break;
        case Fault::FailLast: options.failAfter = last; break;
        case Fault::HangupMidway: options.hangupAfter = last; break;
        case Fault::ExtraAck: options.extraAckAfter = 1; break;
        case Fault::Cut: options.cutReply = 1; break;
        case Fault::Pad: options.padReply = 1; break;
        case Fault::Garbage: options.garbage = true; break;
        case Fault::Endless: options.endless = true; break;
        case Fault::Drip: options.dripMs = timeoutMs / 8; break;
        case Fault::Vanish: options.vanishAfter = last; break;
        }
        return options;
    }

    // Over the network the simulator's device server stands in front of it;
    // with no RFC 2217 answers when the program asks for them, it is a raw one.
    void startSimulator(const sim::Options &options, Transport transport, Fault fault)
    {
        simulator = std::make_unique<sim::Simulator>(options);
        QString error;
        const QString device = simulator->start(&error);
        QVERIFY2(!device.isEmpty(), qPrintable(error));
        qputenv("TARVIX_COMM1", device.toUtf8());
        app::session().CommPort = 1;
        if (transport == Transport::Serial)
            return;
        front = std::make_unique<sim::TcpFront>(device, transport == Transport::Rfc2217 && fault != Fault::NoNegotiation);
        front->setGreeting(fault == Fault::OpenSubnegotiation ? sim::TcpFront::Greeting::OpenSubnegotiation
                           : fault == Fault::NegotiationFlood ? sim::TcpFront::Greeting::NegotiationFlood
                                                              : sim::TcpFront::Greeting::None);
        QVERIFY2(front->listen(0, &error), qPrintable(error));
        address = {QStringLiteral("127.0.0.1"), front->port(), transport == Transport::Rfc2217};
        if (fault == Fault::Unresolvable)
            address.host = QStringLiteral("tarvix-test.invalid");
        if (fault == Fault::Refused) {
            QTcpServer closed; // a port that surely was free a moment ago, and nobody listens on
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            address.port = closed.serverPort();
        }
    }
    comm::NetworkAddress address;

    // The data screens meet the fault in their own exchange, so their line is
    // opened without a handshake, as the connection screen leaves it.
    void showConnected(app::ScreenId id, Transport transport)
    {
        app::Screen *data = app::screens().show(id);
        QVERIFY(data);
        auto *connection = static_cast<comm::frmConnect *>(app::screens().show(app::ScreenId::Connect));
        comm::ControllerLink &line = connection->line();
        if (transport != Transport::Serial)
            line.SetNetwork(address);
        line.SetPort(1);
        line.SetLineSettings(comm::kLineSettings);
        line.Open();
        QVERIFY(line.IsOpen());
        if (transport != Transport::Serial)
            QTRY_VERIFY(front->hasClient()); // the line is the connection, not the terminal
        connection->hide();
        app::session().Connected = true;
        data->showConnected();
        settle();
    }

    template <class T = QAbstractButton> T *control(app::ScreenId id, const char *name)
    {
        app::Screen *screen = app::screens().find(id);
        return screen ? screen->findChild<T *>(name) : nullptr;
    }
    void typeInto(app::ScreenId id, const char *name, const QString &text)
    {
        auto *box = control<QLineEdit>(id, name);
        QVERIFY(box);
        box->clear();
        QTest::keyClicks(box, text);
    }

    struct Snapshot {
        QList<QStringList> main, tenants, settings, codes;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot()
    {
        const QString file = app::session().DatabasePath;
        return {tableRows(file, db::kMainTable), tableRows(file, kBuilding),
                tableRows(file, db::settingsTableName(kBuilding)), tableRows(file, db::specialCodesTableName(kBuilding))};
    }

    // Sets the operation up, gives the fault its chance, and runs the operation
    // the way a user starts it. Returns what the user ends up looking at.
    QString run(Op op, Transport transport, Fault fault)
    {
        const sim::Options options = optionsFor(op, fault);
        startSimulator(options, transport, fault);
        app::ScreenId id = app::ScreenId::Connect;
        switch (op) {
        case Op::SettingsWrite:
        case Op::SettingsRead: id = app::ScreenId::Settings; break;
        case Op::CodesWrite:
        case Op::CodesRead: id = app::ScreenId::SpecialCodes; break;
        case Op::TenantsWrite:
        case Op::TenantsRead: id = app::ScreenId::TransmitTenants; break;
        default: break;
        }
        if (connects(op)) {
            app::session().CurrentScreen = "Settings";
            app::screens().show(app::ScreenId::Connect);
            if (op == Op::ModemDial) {
                control<QRadioButton>(id, "optModem")->click();
                typeInto(id, "txtNumber", "5550100");
            }
            if (transport != Transport::Serial) {
                control<QRadioButton>(id, "optNetwork")->click();
                typeInto(id, "txtHost", address.host);
                typeInto(id, "txtNetworkPort", QString::number(address.port));
                control<QCheckBox>(id, "chkRfc2217")->setChecked(address.rfc2217);
            }
        } else {
            showConnected(id, transport);
            if (op == Op::SettingsWrite)
                typeInto(id, "txtRelayTime1", "09");
            if (op == Op::CodesWrite)
                typeInto(id, "txtMaster", "1234");
        }
        if (fault == Fault::PortGone) {
            front.reset();
            simulator.reset();
            // Its terminal's number may already serve someone else: name a device that is surely gone.
            if (connects(op))
                qputenv("TARVIX_COMM1", fx->path("unplugged").toUtf8());
        }
        fx->seam.clear();

        const char *button = isWrite(op) ? "cmdWrite" : connects(op) ? "cmdConnect" : "optTarvix";
        auto *pressed = control(id, button);
        if (!pressed)
            return "no " + QString::fromLatin1(button);
        pressed->click();
        settle();

        if (connects(op) && app::session().Connected) {
            auto *connection = app::screens().find<comm::frmConnect>(app::ScreenId::Connect);
            return connection && connection->line().onNetwork() == (transport != Transport::Serial)
                       ? "connected" : "connected the wrong way";
        }
        if (connects(op))
            return app::session().Connected ? "connected"
                   : app::screens().find(app::ScreenId::NotFound) ? "not found"
                                                                   : "not connected";
        if (op == Op::SettingsRead)
            return control<QLineEdit>(id, "txtRelayTime1")->text() + "/" +
                   control<QLineEdit>(id, "txtFacility11")->text();
        if (op == Op::CodesRead)
            return control<QLineEdit>(id, "txtMaster")->text();
        if (op == Op::TenantsRead) {
            auto *list = control<QListWidget>(id, "lstTenantList");
            return list && list->count()
                       ? list->item(list->count() - 1)->text().mid(35, 6) + " x" + QString::number(list->count())
                       : "empty";
        }
        return {};
    }

    // Whether the simulator's memory holds what the program meant to send:
    // the database's values in the program's own wire form.
    bool controllerHolds(Op op)
    {
        const sim::Memory &m = simulator->memory();
        auto database = db::Database::open(app::session().DatabasePath);
        switch (op) {
        case Op::SettingsWrite: {
            auto rows = database->openRecordset(db::settingsTableName(kBuilding));
            const settings::SettingsValues values = settings::loadSettings(*rows);
            QByteArray block1, block2;
            for (const QByteArray &code : m.facilityCodes)
                block1 += code;
            for (const QByteArray &time : m.relayTimes)
                block2 += time;
            block2 += m.relayCode + m.maxCallTime + m.pbxNumber + m.securityCode + m.switches;
            return settings::writeMessage1(values).mid(3).toLatin1() == block1 &&
                   settings::writeMessage2(values).mid(3).toLatin1() == block2;
        }
        case Op::CodesWrite: {
            auto rows = database->openRecordset(db::specialCodesTableName(kBuilding));
            QByteArray held;
            for (const QByteArray &code : m.specialCodes)
                held += code;
            return specialcodes::writeMessage(specialcodes::loadCodes(*rows)).mid(2).toLatin1() == held;
        }
        case Op::TenantsWrite: {
            auto rows = database->openRecordset(kBuilding);
            const QStringList lines = tenants::tenantListLines(*rows);
            for (int record = 0; record < lines.size(); ++record) {
                const QString message = tenants::tenantWriteMessage(record, lines[record]);
                const sim::TenantRecord &held = m.tenants.at(record);
                if (message.mid(message.indexOf('+') + 1).toLatin1() != held.code + held.phone)
                    return false;
            }
            return true;
        }
        default: return true;
        }
    }

    // Resident memory of this process, in kB.
    static qint64 residentKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

    QList<history::Entry> historyEntries()
    {
        return history::HistoryStore(*db::Database::open(app::session().DatabasePath)).entries(kBuilding).entries;
    }

private Q_SLOTS:
    // Short enough for the matrix to run in seconds, long enough that a busy
    // machine under the sanitizers still tells "slow" from "too late".
    void initTestCase() { comm::setTimeoutScaleForTests(0.2); }

    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        fx->addBuilding(kBuilding, "3");
        app::session().BuildingName = kBuilding;
        app::session().UnitCount = 3;
        // Three tenants, so the tenant screens exchange three records.
        fx->setTenants(kBuilding, {{"1", "Ann", "1A", "555-0100", "1203"},
                                   {"2", "Bob", "1B", "555-0101", "4455"},
                                   {"3", "Cy", "2A", "9,5551234", "123456"}});
        auto &registry = app::screens();
        registry.registerScreen(app::ScreenId::Settings, [] { return new settings::frmSettings; });
        registry.registerScreen(app::ScreenId::SpecialCodes, [] { return new specialcodes::frmSpecialCodes; });
        registry.registerScreen(app::ScreenId::TransmitTenants, [] { return new tenants::frmTransmitTenants; });
        registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
        registry.registerScreen(app::ScreenId::NotFound, [] { return new comm::frmNotFound; });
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
        front.reset();
        simulator.reset();
        qunsetenv("TARVIX_COMM1");
    }

    void matrix_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Fault>("fault");
        for (const auto &[transport, transportName] : kTransportNames)
            for (const auto &[op, opName] : kOpNames)
                for (const auto &[fault, faultName] : kFaultNames)
                    if (applies(op, transport, fault))
                        QTest::newRow(qPrintable(opName + transportName + " / " + faultName)) << op << transport << fault;
    }
    void matrix()
    {
        QFETCH(Op, op);
        QFETCH(Transport, transport);
        QFETCH(Fault, fault);
        cells << Cell{op, transport, fault};
        const Snapshot before = snapshot();
        const Effect effect = effectOf(op, fault);
        const Expected expected = expectedFor(op, effect);

        const qsizetype historyBefore = historyEntries().size();
        const qint64 residentBefore = residentKb();
        QElapsedTimer clock;
        clock.start();
        const QString shown = run(op, transport, fault);
        cells.last().elapsedMs = clock.elapsed();

        // The rule above all: never success unless the controller holds what was sent.
        if (fx->seam.texts().contains(kTransferred))
            QVERIFY2(controllerHolds(op), "reported successful, yet the controller holds something else");
        // A peer that never stops costs no more than a few pieces of input.
        QVERIFY2(residentKb() - residentBefore < 64 * 1024,
                 qPrintable(QStringLiteral("%1 kB more resident").arg(residentKb() - residentBefore)));
        QCOMPARE(fx->seam.texts(), expected.messages);
        QCOMPARE(fx->seam.ending(), expected.programEnds);

        // Loose on purpose: a wait the time-outs do not allow (an unscaled
        // time-out, a dial wait run out, a hang) is many times this.
        const qint64 allowed = commandsOf(op) * (replyTimeout(op).count() * 5 / 2) +
                               (op == Op::ModemDial ? comm::scaled(comm::kDialTimeout).count() : 0) +
                               (transport != Transport::Serial ? comm::scaled(comm::kConnectTimeout).count() : 0) + 3000;
        QVERIFY2(cells.last().elapsedMs < allowed,
                 qPrintable(QStringLiteral("%1 ms, allowed %2").arg(cells.last().elapsedMs).arg(allowed)));

        if (connects(op))
            QCOMPARE(shown, effect == Effect::Answered ? QStringLiteral("connected")
                            : effect == Effect::LineGone ? QStringLiteral("not connected")
                                                         : QStringLiteral("not found"));
        else if (effect == Effect::Answered && op == Op::SettingsRead)
            QCOMPARE(shown, QStringLiteral("17/246"));
        else if (effect == Effect::Answered && op == Op::CodesRead)
            QCOMPARE(shown, QStringLiteral("987654"));
        else if (effect == Effect::Answered && op == Op::TenantsRead)
            QCOMPARE(shown, QStringLiteral("864213 x3"));
        else if (!isWrite(op))
            QVERIFY2(!shown.contains("17/246") && !shown.contains("987654") && !shown.contains("864213"),
                     qPrintable(shown)); // nothing unanswered passes for the controller's data

        const Snapshot after = snapshot();
        QCOMPARE(after.main, before.main);
        QCOMPARE(after.tenants, before.tenants); // the tenant screens never write the database
        if (op == Op::SettingsWrite && effect == Effect::Answered) {
            auto database = db::Database::open(app::session().DatabasePath);
            auto rows = database->openRecordset(db::settingsTableName(kBuilding));
            settings::SettingsValues stored = settings::loadSettings(*rows);
            QCOMPARE(stored.relayTimes[0], QStringLiteral("09"));
        } else {
            QCOMPARE(after.settings, before.settings); // only an acknowledged write stores settings
        }
        if (op == Op::CodesWrite) {
            // Stored before they are sent, whatever the controller does.
            QVERIFY(after.codes != before.codes);
            QVERIFY2(after.codes.value(0).join('|').contains("1234"), qPrintable(after.codes.value(0).join('|')));
        } else {
            QCOMPARE(after.codes, before.codes);
        }
        // Every write and read is in the history with how it went, and so is a connect
        // that found no controller; a connect that succeeded alone is not.
        const QList<history::Entry> entries = historyEntries();
        const bool attemptFailed = connects(op) && effect != Effect::Answered;
        QCOMPARE(entries.size() - historyBefore, connects(op) && !attemptFailed ? 0 : 1);
        if (attemptFailed)
            QCOMPARE(entries.first().direction, history::Direction::Connect);
        if (!connects(op)) {
            // A read that met silence is not called complete, though it shows what came; one
            // that met a reply in the wrong form is not understood.
            const history::Result result = effect == Effect::LineGone || (!isWrite(op) && effect == Effect::Unanswered)
                                               ? history::Result::NotResponding
                                           : !isWrite(op) && effect == Effect::Garbled ? history::Result::NotUnderstood
                                           : !isWrite(op)             ? history::Result::Complete
                                           : effect == Effect::Answered ? history::Result::Verified
                                                                        : history::Result::NotVerified;
            history::Entry expected;
            expected.result = result;
            expected.record = entries.first().record;
            QCOMPARE(history::resultText(entries.first()), history::resultText(expected));
            QCOMPARE(entries.first().direction, isWrite(op) ? history::Direction::Write : history::Direction::Read);
        }
        cells.last().passed = true;
    }

    void cleanupTestCase()
    {
        QString table = QStringLiteral("%1").arg(QString(), -23);
        for (const auto &[fault, name] : kFaultNames)
            table += QStringLiteral("| %1").arg(name, -10);
        table += '\n';
        int passed = 0, applicable = 0;
        for (const auto &[transport, transportName] : kTransportNames)
            for (const auto &[op, opName] : kOpNames) {
                bool any = false;
                QString line = QStringLiteral("%1").arg(opName + transportName, -23);
                for (const auto &[fault, faultName] : kFaultNames) {
                    QString mark = QStringLiteral("-");
                    applicable += applies(op, transport, fault);
                    for (const Cell &cell : std::as_const(cells))
                        if (cell.op == op && cell.transport == transport && cell.fault == fault) {
                            mark = QStringLiteral("%1 %2ms").arg(cell.passed ? "ok" : "FAIL").arg(cell.elapsedMs);
                            passed += cell.passed;
                            any = true;
                        }
                    line += QStringLiteral("| %1").arg(mark, -10);
                }
                if (any)
                    table += line + '\n';
            }
        table += QStringLiteral("%1 of %2 cells passed\n").arg(passed).arg(applicable);
        fprintf(stdout, "\n%s", qPrintable(table));
        fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    FaultMatrixTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
