/*
 * Runs several simulated controllers in one process. takeFleetArguments pulls the fleet flags out
 * of the command line and checks how they combine; controllerArguments builds each controller's
 * options from the shared flags plus its own faults, shifting port and file names by its index.
 * Fleet::start creates each Simulator and its TcpFront in index order and keeps them in two
 * parallel vectors, so addresses lists them in controller order. stop closes the fronts before
 * stopping the simulators.
 */
#include "sim/fleet.h"

#include "sim/simulator.h"
#include "sim/tcpfront.h"

#include <QDir>

#include <algorithm>

namespace sim {

namespace {
const int kMostControllers = 1000;
}

FleetArguments takeFleetArguments(const QStringList &args)
{
    FleetArguments fleet;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes both "--name value" and "--name=value"; the first form also moves i past the
        // value, and a missing value sets the error.
        auto value = [&](const QString &name) -> std::optional<QString> {
            if (a == name) {
                if (i + 1 >= args.size()) {
                    fleet.error = QStringLiteral("%1 needs a value").arg(name);
                    return std::nullopt;
                }
                return args[++i];
            }
            if (a.startsWith(name + QLatin1Char('=')))
                return a.mid(name.size() + 1);
            return std::nullopt;
        };
        if (const auto n = value(QStringLiteral("--controllers"))) {
            bool ok = false;
            fleet.controllers = n->toInt(&ok);
            // Values outside 1 to kMostControllers, or text that is not a number, such as "0" or
            // "abc", are refused.
            if (!ok || fleet.controllers < 1 || fleet.controllers > kMostControllers)
                fleet.error = QStringLiteral("--controllers needs a number from 1 to %1, not \"%2\"")
                                  .arg(kMostControllers)
                                  .arg(*n);
        } else if (const auto dir = value(QStringLiteral("--state-dir"))) {
            fleet.stateDir = *dir;
        } else if (const auto fault = value(QStringLiteral("--fault"))) {
            const qsizetype colon = fault->indexOf(QLatin1Char(':'));
            bool ok = false;
            // "3:--silent --slow" gives index 3 with flags --silent and --slow; the colon must
            // follow at least one character, and a repeated --fault for one index adds to its
            // list.
            const int index = colon > 0 ? fault->left(colon).toInt(&ok) : -1;
            if (!ok || index < 0)
                fleet.error = QStringLiteral("--fault takes I:FLAGS, not \"%1\"").arg(*fault);
            else
                fleet.faults[index] += fault->mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else {
            // Every other argument is kept in its order, the program name included.
            fleet.rest << a;
        }
        // Stops at the first error; later arguments are not examined.
        if (!fleet.error.isEmpty())
            return fleet;
    }
    // Checked after the loop because the flags may come in any order. lastKey is the highest
    // index, since QMap keeps its keys sorted.
    if (fleet.controllers == 0 && (!fleet.stateDir.isEmpty() || !fleet.faults.isEmpty()))
        fleet.error = QStringLiteral("--state-dir and --fault go with --controllers N");
    else if (fleet.controllers > 0 && !fleet.rest.contains(QStringLiteral("--tcp"))
             && std::none_of(fleet.rest.begin(), fleet.rest.end(),
                             [](const QString &a) { return a.startsWith(QLatin1String("--tcp=")); }))
        fleet.error = QStringLiteral("--controllers N needs --tcp PORT");
    else if (!fleet.faults.isEmpty() && fleet.faults.lastKey() >= fleet.controllers)
        fleet.error = QStringLiteral("--fault names controller %1 of %2 (they count from 0)")
                          .arg(fleet.faults.lastKey())
                          .arg(fleet.controllers);
    return fleet;
}

ParsedArguments controllerArguments(const FleetArguments &fleet, int index)
{
    // The controller's own flags come after the shared ones, so parseArguments reads them last.
    ParsedArguments parsed = parseArguments(fleet.rest + fleet.faults.value(index));
    if (!parsed.error.isEmpty()) {
        parsed.error = QStringLiteral("controller %1: %2").arg(index).arg(parsed.error);
        return parsed;
    }
    Options &o = parsed.options;
    if (o.tcpPort > 0) {
        // With --tcp 5000, controller 2 listens on 5002; a port of 0 stays 0 for every controller.
        o.tcpPort += index;
        if (o.tcpPort > 65535)
            parsed.error = QStringLiteral("controller %1 would listen past port 65535").arg(index);
    }
    // A state file named among the shared flags is kept as it is.
    if (!fleet.stateDir.isEmpty() && o.stateFile.isEmpty())
        o.stateFile = QDir(fleet.stateDir).filePath(QStringLiteral("controller-%1.json").arg(index));
    // Each controller gets its own suffix: "sim.log" becomes "sim.log.2" for controller 2.
    if (!o.logFile.isEmpty())
        o.logFile += QStringLiteral(".%1").arg(index);
    if (!o.linkPath.isEmpty())
        o.linkPath += QStringLiteral(".%1").arg(index);
    return parsed;
}

Fleet::Fleet() = default;

Fleet::~Fleet() { stop(); }

bool Fleet::start(const FleetArguments &fleet, QString *error)
{
    // mkpath also returns true when the folder already exists.
    if (!fleet.stateDir.isEmpty() && !QDir().mkpath(fleet.stateDir)) {
        *error = QStringLiteral("%1 could not be made").arg(fleet.stateDir);
        return false;
    }
    // On a failure the controller being built is discarded, while those started earlier stay in
    // the vectors until stop or the destructor.
    for (int i = 0; i < fleet.controllers; ++i) {
        const ParsedArguments parsed = controllerArguments(fleet, i);
        if (!parsed.error.isEmpty()) {
            *error = parsed.error;
            return false;
        }
        auto simulator = std::make_unique<Simulator>(parsed.options);
        const QString device = simulator->start(error);
        if (device.isEmpty())
            return false;
        auto front = std::make_unique<TcpFront>(device, parsed.options.rfc2217);
        if (!front->listen(quint16(parsed.options.tcpPort), error))
            return false;
        m_simulators.push_back(std::move(simulator));
        m_fronts.push_back(std::move(front));
    }
    return true;
}

QStringList Fleet::addresses() const
{
    QStringList all;
    for (const auto &front : m_fronts)
        all << front->address();
    return all;
}

void Fleet::stop()
{
    // The fronts are destroyed before the simulators are stopped; the simulators stay in their
    // vector, so size still counts them afterwards.
    m_fronts.clear();
    for (const auto &simulator : m_simulators)
        simulator->stop();
}

}  // namespace sim
