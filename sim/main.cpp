// tarvix-sim: a controller (and optionally a modem) on a pseudo-terminal, and
// with --tcp a device server in front of it on a loopback port. Prints the
// device path (with --tcp the address) as the first line on standard output and serves
// until SIGINT or SIGTERM, or until --hangup-after closes the line.
#include "sim/fleet.h"
#include "sim/simulator.h"
#include "sim/tcpfront.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto r = ::write(signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName("tarvix-sim");

    const sim::FleetArguments fleet = sim::takeFleetArguments(app.arguments());
    if (!fleet.error.isEmpty()) {
        std::fprintf(stderr, "tarvix-sim: %s\n", qPrintable(fleet.error));
        return 2;
    }
    const sim::ParsedArguments parsed = sim::parseArguments(fleet.rest);
    if (parsed.help) {
        std::fputs(qPrintable(parsed.helpText + sim::kFleetHelp), stdout);
        return 0;
    }
    if (!parsed.versionText.isEmpty()) {
        std::fputs(qPrintable(parsed.versionText), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "tarvix-sim: %s\n", qPrintable(parsed.error));
        return 2;
    }

    // Signals are turned into an event, so the line is closed (and the link
    // removed) by the event loop rather than inside a signal handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("tarvix-sim: socketpair");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    if (fleet.controllers > 0) {
        sim::Fleet controllers;
        QString error;
        if (!controllers.start(fleet, &error)) {
            std::fprintf(stderr, "tarvix-sim: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(controllers.addresses().join(QLatin1Char('\n'))));
        std::fflush(stdout);
        const int code = app.exec();
        controllers.stop();
        return code;
    }

    sim::Simulator simulator(parsed.options);
    QObject::connect(&simulator, &sim::Simulator::lineClosed, &app, &QCoreApplication::quit);
    QObject::connect(&simulator, &sim::Simulator::stateSaveFailed, [](const QString &error) {
        std::fprintf(stderr, "tarvix-sim: %s\n", qPrintable(error));
    });
    QString error;
    const QString device = simulator.start(&error);
    if (device.isEmpty()) {
        std::fprintf(stderr, "tarvix-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::unique_ptr<sim::TcpFront> front;
    if (parsed.options.tcpPort >= 0) {
        front = std::make_unique<sim::TcpFront>(device, parsed.options.rfc2217);
        front->setGreeting(parsed.options.openSubnegotiation ? sim::TcpFront::Greeting::OpenSubnegotiation
                           : parsed.options.negotiationFlood ? sim::TcpFront::Greeting::NegotiationFlood
                                                             : sim::TcpFront::Greeting::None);
        if (!front->listen(quint16(parsed.options.tcpPort), &error)) {
            std::fprintf(stderr, "tarvix-sim: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(front ? front->address() : device));
    std::fflush(stdout);

    const int code = app.exec();
    simulator.stop();
    return code;
}
