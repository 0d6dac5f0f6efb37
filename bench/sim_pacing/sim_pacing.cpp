// Measures tenant writes and reads against tarvix-sim paced at a baud rate,
// over a serial port the way the program talks to a controller: one command,
// then its reply, then the next. The total must come within the tolerance of
// the characters' own line time (10 bit times each, both directions), which
// shows that the simulator's pacing is the wire's and not its own overhead.
//
//   sim_pacing [--records 250] [--baud 9600] [--tolerance 2] [--repeat 1] [--sim PATH]
//
// Other load on the machine delays the wake-ups of both ends and shows up as
// excess; --repeat runs the phases again and judges each phase by its best
// run, the one least disturbed. Exit code 0 when every phase is within the
// tolerance, 1 when not, 2 on a failure to run.
#include "support/simulatorprocess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kReplyGuardMs = 4000;

// Sends the command and waits, on the event loop, for exactly count reply characters.
QByteArray exchange(QSerialPort &port, const QByteArray &command, int count)
{
    port.write(command);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&port, &QSerialPort::readyRead, &loop, [&] {
        if (port.bytesAvailable() >= count)
            loop.quit();
    });
    guard.start(kReplyGuardMs);
    if (port.bytesAvailable() < count)
        loop.exec();
    return port.read(count);
}

QByteArray tenantWrite(int record)
{
    const int phone = record < 2 ? 32 : 16;
    const QByteArray digits = QByteArray::number(1000 + record).replace('0', ':');
    return "MW" + QByteArray::number(record) + "+" + (digits + "00").left(6)
        + ("555:1" + digits).leftJustified(phone, '0');
}

struct Phase {
    const char *name;
    qint64 characters = 0;
    double seconds = 0;
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption recordsOpt("records", "Tenant records to write and read.", "N", "250");
    const QCommandLineOption baudOpt("baud", "The simulator's line speed.", "N", "9600");
    const QCommandLineOption toleranceOpt("tolerance", "Allowed excess over the line time, in percent.", "P", "2");
    const QCommandLineOption repeatOpt("repeat", "Runs of both phases; each phase is judged by its best.", "N", "1");
    const QCommandLineOption simOpt("sim", "The simulator program.", "PATH", TARVIX_SIM_PROGRAM);
    p.addOptions({recordsOpt, baudOpt, toleranceOpt, repeatOpt, simOpt});
    p.process(app);
    const int records = std::clamp(p.value(recordsOpt).toInt(), 1, 250);
    const int baud = p.value(baudOpt).toInt();
    const double tolerance = p.value(toleranceOpt).toDouble();
    const int repeat = std::max(1, p.value(repeatOpt).toInt());

    const bench::SimulatorProcess sim(p.value(simOpt), {"--baud", QString::number(baud)});
    const QString device = sim.device;
    if (device.isEmpty()) {
        std::fprintf(stderr, "sim_pacing: the simulator did not start\n");
        return 2;
    }

    QSerialPort port(device);
    port.setBaudRate(baud);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "sim_pacing: cannot open %s\n", qPrintable(device));
        return 2;
    }
    if (exchange(port, "HI", 3) != "OK\r") {
        std::fprintf(stderr, "sim_pacing: no handshake\n");
        return 2;
    }

    auto runWrites = [&](Phase &phase) {
        QElapsedTimer clock;
        clock.start();
        for (int r = 0; r < records; ++r) {
            const QByteArray command = tenantWrite(r);
            if (exchange(port, command, 3) != "OK\r") {
                std::fprintf(stderr, "sim_pacing: record %d not acknowledged\n", r);
                return false;
            }
            phase.characters += command.size() + 3;
        }
        phase.seconds = clock.nsecsElapsed() / 1e9;
        return true;
    };
    auto runReads = [&](Phase &phase) {
        QElapsedTimer clock;
        clock.start();
        for (int r = 0; r < records; ++r) {
            const QByteArray command = "MR" + QByteArray::number(r) + "+";
            const int count = r < 2 ? 39 : 23;
            if (exchange(port, command, count).size() != count) {
                std::fprintf(stderr, "sim_pacing: record %d not read\n", r);
                return false;
            }
            phase.characters += command.size() + count;
        }
        phase.seconds = clock.nsecsElapsed() / 1e9;
        return true;
    };

    auto excessOf = [&](const Phase &phase) {
        const double lineTime = phase.characters * 10.0 / baud;
        return (phase.seconds - lineTime) / lineTime * 100.0;
    };
    std::printf("%-6s %4s %8s %10s %12s %12s %9s\n", "phase", "run", "records", "characters", "line time s",
                "measured s", "excess %");
    Phase bestWrites{"write"}, bestReads{"read"};
    for (int run = 1; run <= repeat; ++run) {
        Phase writes{"write"}, reads{"read"};
        if (!runWrites(writes) || !runReads(reads))
            return 2;
        for (Phase *phase : {&writes, &reads}) {
            std::printf("%-6s %4d %8d %10lld %12.3f %12.3f %9.2f\n", phase->name, run, records, phase->characters,
                        phase->characters * 10.0 / baud, phase->seconds, excessOf(*phase));
        }
        if (run == 1 || writes.seconds < bestWrites.seconds)
            bestWrites = writes;
        if (run == 1 || reads.seconds < bestReads.seconds)
            bestReads = reads;
    }

    port.close();

    bool within = true;
    for (const Phase &phase : {bestWrites, bestReads})
        within = within && std::abs(excessOf(phase)) <= tolerance;
    if (repeat > 1)
        std::printf("best: write %.2f%%, read %.2f%%\n", excessOf(bestWrites), excessOf(bestReads));
    std::printf("%s (tolerance %.1f%%)\n", within ? "within the line time" : "OUTSIDE the line time", tolerance);
    return within ? 0 : 1;
}
