#include "cli/lineoptions.h"

#include "cli/status.h"
#include "link/networkaddress.h"

namespace cli {

QList<QCommandLineOption> lineOptions()
{
    return {{"modem", "Dial NUMBER through the modem on the comm port.", "NUMBER"},
            {"network", "Reach the controller through the device server at HOST:PORT.", "HOST:PORT"},
            {"rfc2217", "With --network: the device server speaks RFC 2217 (COM port control)."}};
}

namespace {

// No way given: the one `tarvix-cli connection` (or the Connect screen) set
// for the building, if any; else the comm port, as always.
void useRememberedWay(Context &context, const QString &name)
{
    for (const Building &b : context.liveBuildings())
        if (b.name == name) {
            if (const std::optional<fleet::Way> way = context.wayOf(b)) {
                context.useNetwork(way->network);
                context.useModem(way->dial);
            }
            return;
        }
}

} // namespace

// --network HOST:PORT [--rfc2217]: the controller behind a device server.
void chooseLine(Context &context, const Invocation &call)
{
    if (!call.has("network")) {
        if (call.has("rfc2217"))
            fail(kUsage, QStringLiteral("--rfc2217 goes with --network HOST:PORT"));
        if (!call.has("modem") && call.words.size() > 1)
            useRememberedWay(context, call.words[1]);
        return;
    }
    std::optional<comm::NetworkAddress> address = comm::parseHostPort(call.value("network"));
    if (!address)
        fail(kUsage, QStringLiteral("--network takes HOST:PORT, the port from 1 to 65535"));
    if (call.has("modem"))
        fail(kUsage, QStringLiteral("--network does not go with --modem"));
    address->rfc2217 = call.has("rfc2217");
    context.useNetwork(address);
}

} // namespace cli
