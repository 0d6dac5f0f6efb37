#pragma once
// Several controllers in one tarvix-sim: `--controllers N` serves N of
// them, each behind a device server of its own (--tcp PORT: ports PORT,
// PORT+1, ...; 0: any free ports), each with its own memory file in
// --state-dir, and `--fault I:FLAGS` gives controller I (from 0) faults of
// its own on top of the flags all of them share. The addresses are printed
// one per line, in order.
#include "sim/options.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

namespace sim {

class Simulator;
class TcpFront;

struct FleetArguments {
    int controllers = 0;         // 0: one controller, as without these flags
    QString stateDir;            // controller I's memory: DIR/controller-I.json
    QMap<int, QStringList> faults; // controller I's own flags, split at blanks
    QStringList rest;            // every other argument, program name first
    QString error;
};

// Takes --controllers, --state-dir and --fault out of `args`.
FleetArguments takeFleetArguments(const QStringList &args);

// The options of controller `index`: the shared flags, then its own faults.
ParsedArguments controllerArguments(const FleetArguments &fleet, int index);

class Fleet {
public:
    Fleet();
    ~Fleet();
    // Starts every controller and its device server; false with *error set.
    bool start(const FleetArguments &fleet, QString *error);
    QStringList addresses() const;
    Simulator &controller(int index) { return *m_simulators.at(size_t(index)); }
    int size() const { return int(m_simulators.size()); }
    void stop();

private:
    std::vector<std::unique_ptr<Simulator>> m_simulators;
    std::vector<std::unique_ptr<TcpFront>> m_fronts;
};

inline const QString kFleetHelp = QStringLiteral(
    "\nSeveral controllers at once:\n"
    "  --controllers N          Serve N controllers, each behind its own device server (needs --tcp).\n"
    "  --state-dir DIR          Controller I keeps its memory in DIR/controller-I.json.\n"
    "  --fault I:FLAGS          Controller I (from 0) also gets FLAGS, e.g. \"3:--silent\"; may be repeated.\n");

}  // namespace sim
