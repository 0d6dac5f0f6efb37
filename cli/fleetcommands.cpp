// connection, check, and the write of one data set to many buildings: many
// controllers at once over the network, the modem's one at a time.
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/fleetcommands.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "buildings/buildingrules.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "app/appfolder.h"
#include "fleet/fleetcheck.h"
#include "fleet/fleetdata.h"
#include "fleet/fleetrunner.h"
#include "link/exchange.h"
#include "link/networkstore.h"
#include "settings/settingsstore.h"
#include "specialcodes/specialcodesstore.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantrules.h"
#include "tenants/tenanttransfer.h"

#include <QEventLoop>

#include <memory>

namespace cli {

namespace {

// Builds the one-line description of how the building's controller is reached, read through the
// main table's database. A database error ends the command with kNoDatabase. An Unset reach falls
// out of the switch to "not set".
QString wayText(Context &context, const Building &b)
{
    const std::shared_ptr<db::Database> database = context.openTable(db::kMainTable).database;
    try {
        switch (comm::loadReach(*database, b.name)) {
        case comm::Reach::Network: {
            const comm::NetworkAddress address = *comm::loadNetworkAddress(*database, b.name);
            // The network form adds " rfc2217" only when the saved address has that flag set.
            return QStringLiteral("network ") + comm::describe(address) +
                   (address.rfc2217 ? QStringLiteral(" rfc2217") : QString());
        }
        case comm::Reach::Modem:
            return QStringLiteral("modem ") + comm::dialString(b.phone);
        case comm::Reach::None:
            return QStringLiteral("none");
        case comm::Reach::Unset:
            break;
        }
    } catch (const db::DbError &) {
        // fail throws, so nothing after this runs for a database error.
        fail(kNoDatabase, kNoDatabaseText);
    }
    return QStringLiteral("not set");
}

// The building's phone number is the number the modem dials, as on the Connect screen.
void setPhone(Context &context, const Building &b, const QString &number)
{
    // Every field is kept as stored except the phone. The whole record is checked first, and a
    // refusal stops the command with kRefused before anything is written.
    const buildings::BuildingFields fields{b.name, b.address, number, b.units, b.manager, b.mgrPhone};
    if (const std::optional<buildings::Refusal> refusal = buildings::checkBeforeWrite(fields))
        fail(kRefused, refusal->message);
    db::OpenedTable main = context.openTable(db::kMainTable);
    buildings::modifyBuilding(*main.recordset, b.id, fields);
}

void connection(Context &context, const Invocation &call)
{
    const Building b = context.building(call.words[0]);
    // Counts the ways given. For example, --network with --none gives 2, which is a usage error.
    // Zero ways only shows the current setting.
    const int ways = int(call.has("network")) + int(call.has("modem")) + int(call.has("none"));
    if (ways > 1)
        fail(kUsage, QStringLiteral("give one of --network, --modem and --none"));
    if (call.has("rfc2217") && !call.has("network"))
        fail(kUsage, QStringLiteral("--rfc2217 goes with --network HOST:PORT"));
    try {
        const std::shared_ptr<db::Database> database = context.openTable(db::kMainTable).database;
        if (call.has("network")) {
            std::optional<comm::NetworkAddress> address = comm::parseHostPort(call.value("network"));
            // parseHostPort returns nothing for a bad address or a port outside 1 to 65535.
            if (!address)
                fail(kUsage, QStringLiteral("--network takes HOST:PORT, the port from 1 to 65535"));
            address->rfc2217 = call.has("rfc2217");
            comm::saveNetworkAddress(*database, b.name, *address);
        } else if (call.has("modem")) {
            const QString number = call.value("modem").trimmed();
            if (comm::dialString(number).isEmpty())
                fail(kUsage, QStringLiteral("--modem needs a number to dial"));
            // The building record is rewritten only when the number differs, so an unchanged
            // number skips its checks and the write.
            if (number != b.phone)
                setPhone(context, b, number);
            comm::saveReach(*database, b.name, comm::Reach::Modem);
        } else if (call.has("none")) {
            comm::saveReach(*database, b.name, comm::Reach::None);
        }
    } catch (const db::DbError &) {
        // Only database errors land here. The usage failures above throw a Failure, which passes
        // through this catch.
        fail(kRefused, QStringLiteral("Incorrect data"));
    }
    // The building is loaded again by name, so the line shown reflects any phone just saved.
    printLines({wayText(context, context.building(b.name))});
}

// The buildings named, or with --all every one that has a way set.
QList<Building> chosenBuildings(Context &context, const Invocation &call, int firstWord)
{
    // Names start at firstWord: check passes 0, and writeToMany passes 1 because the data set word
    // comes first.
    const QStringList named = call.words.mid(firstWord);
    // Equal sides mean either --all together with names, or neither of them. Both are usage
    // errors.
    if (call.has("all") == !named.isEmpty())
        fail(kUsage, QStringLiteral("name the buildings, or give --all"));
    if (!call.has("all")) {
        QList<Building> chosen;
        for (const QString &name : named)
            chosen << context.building(name);
        return chosen;
    }
    QList<Building> all;
    // With --all, only live buildings whose way is set are kept. If none are left, the command is
    // refused.
    for (const Building &b : context.liveBuildings())
        if (context.wayOf(b))
            all << b;
    if (all.isEmpty())
        fail(kRefused, QStringLiteral("No building has a way to reach its controller set "
                                      "(tarvix-cli connection BUILDING --network HOST:PORT)"));
    return all;
}

int parallelOption(const Invocation &call)
{
    // Without --parallel, the count saved in the app folder is used. parallelOf rejects anything
    // outside 1 to kMostParallel.
    if (!call.has("parallel"))
        return fleet::savedParallel(app::appFolder());
    bool ok = false;
    const int n = fleet::parallelOf(call.value("parallel"), &ok);
    if (!ok)
        fail(kUsage, QStringLiteral("--parallel takes a number from 1 to %1").arg(fleet::kMostParallel));
    return n;
}

// Runs the runner to its end on this thread's event loop, `doing` on the
// progress line with the building that ended last.
void runAll(fleet::Runner &runner, const QString &doing)
{
    QEventLoop loop;
    // The loop ends when the runner reports allFinished.
    QObject::connect(&runner, &fleet::Runner::allFinished, &loop, &QEventLoop::quit);
    const ui::Progress line = progressLine();
    // Each finished building redraws the line with the runner's finished count and total. The
    // lambda captures line and doing by value.
    QObject::connect(&runner, &fleet::Runner::finished, &runner, [&runner, line, doing](int, const QString &building) {
        ui::tell(line, runner.finishedCount(), runner.total(), QStringLiteral("%1, %2 done:").arg(doing, building));
    });
    runner.start();
    // exec is entered only while work is still running. A runner that ends during start() has
    // already sent allFinished, and that quit would not end a loop entered afterwards.
    if (runner.running())
        loop.exec();
}

QString notReachableText(const QString &building)
{
    return QStringLiteral("no way to reach it is set (tarvix-cli connection \"%1\" ...)").arg(building);
}

void check(Context &context, const Invocation &call)
{
    // Every building named (or every building with a way, under --all) gets a result, in the order
    // chosen.
    const QList<Building> chosen = chosenBuildings(context, call, 0);
    const int parallel = parallelOption(call);
    QList<std::shared_ptr<fleet::CheckResult>> results;
    // Buildings with no way get a result but no runner job, so runner indices skip them. For
    // buildings A (no way), B and C, results holds A, B, C and started holds 1, 2, so runner index
    // 0 maps to results[1].
    QList<int> started; // the runner's work in order: its index among results
    fleet::Runner runner(parallel);
    for (const Building &b : chosen) {
        auto result = std::make_shared<fleet::CheckResult>();
        result->building = b.name;
        results << result;
        const std::optional<fleet::Way> way = context.wayOf(b);
        if (!way) {
            // This building gets only the reason it was not reached, and no job is added.
            result->detail = notReachableText(b.name);
            continue;
        }
        // The database's side is read here, on this thread, before any line is touched.
        fleet::Snapshot snapshot;
        snapshot.building = b.name;
        snapshot.way = *way;
        snapshot.settings = context.storedSettings(b);
        snapshot.codes = context.storedCodes(b);
        snapshot.tenantLines = listLines(context.storedTenants(b));
        // The number of tenant records to read follows from the building's unit count.
        snapshot.tenantRecords = tenants::recordsToRead(buildings::unitCountOf(b.units));
        started << int(results.size()) - 1;
        // The job copies the snapshot and shares the result, so the worker fills the same
        // CheckResult that is summed up below.
        runner.add(b.name, way->throughModem(), [snapshot, result](comm::ControllerLink &line, const auto &cancelled) {
            *result = fleet::checkController(line, snapshot, cancelled);
        });
    }
    // Every read goes into the history as it ends, from this thread.
    QObject::connect(&runner, &fleet::Runner::finished, &runner, [&](int index, const QString &) {
        // The runner's index is mapped through started to the result it belongs to, and the
        // history entries are recorded on this thread.
        for (const history::Entry &entry : fleet::historyEntries(*results[started[index]]))
            context.record(entry);
    });
    runAll(runner, QStringLiteral("Checking controllers"));

    // Every verdict that is neither Same nor Differs counts as not checked.
    int differ = 0, unreached = 0;
    QByteArray csv = csvLine(fleet::checkCsvHeader());
    QStringList lines;
    for (const std::shared_ptr<fleet::CheckResult> &result : results) {
        csv += csvLine(fleet::checkCsvRow(*result));
        lines << fleet::checkLine(*result);
        if (result->verdict == fleet::Verdict::Differs)
            ++differ;
        else if (result->verdict != fleet::Verdict::Same)
            ++unreached;
    }
    // --csv prints the header and rows instead of the readable lines.
    if (call.has("csv"))
        writeOut(csv);
    else
        printLines(lines);
    // For example, 5 results with 1 differing and 1 not reached read "5 checked: 3 same, 1 differ,
    // 1 not checked".
    const QString summary = QStringLiteral("%1 checked: %2 same, %3 differ, %4 not checked")
                                .arg(results.size())
                                .arg(results.size() - differ - unreached)
                                .arg(differ)
                                .arg(unreached);
    // An unreached controller sets the exit status before a difference does.
    if (unreached)
        fail(kNoController, summary);
    if (differ)
        fail(kDiffer, summary);
    say(summary);
}

} // namespace

// The write of one data set to many buildings (write settings --all, or
// several buildings named): each building's values are checked before any
// line is touched, as a single write checks them.
void writeToMany(Context &context, const Invocation &call, const QString &dataSet)
{
    // Word 0 is the data set, so building names start at 1.
    const QList<Building> chosen = chosenBuildings(context, call, 1);
    const int parallel = parallelOption(call);
    fleet::WriteChoice choice;
    choice.dataSet = dataSet;
    choice.changesOnly = call.has("changes-only");
    // --changes-only is accepted only for the tenants data set.
    if (choice.changesOnly && dataSet != history::kTenants)
        fail(kUsage, QStringLiteral("--changes-only writes the tenant list only"));

    // --set NAME=VALUE: that one value in every building, each one's others kept.
    if (call.has("set")) {
        const QString given = call.value("set");
        const qsizetype equals = given.indexOf(QLatin1Char('='));
        // The first '=' splits the name from the value, so "A=1=2" gives name "A" and value "1=2".
        // With no '=' the field is -1 and the command stops with a usage error.
        choice.field = equals < 0 ? -1 : fleet::fieldIndex(dataSet, given.left(equals));
        choice.value = given.mid(equals + 1);
        if (choice.field < 0)
            fail(kUsage, QStringLiteral("--set takes NAME=VALUE, NAME a setting or special code as show or its screen names it"));
    }
    // A non-empty message from refusedChoice stops the command before any building is looked at.
    if (const QString refused = fleet::refusedChoice(choice); !refused.isEmpty())
        fail(kRefused, refused);

    QList<fleet::WriteJob> jobs;
    QStringList refused;
    for (const Building &b : chosen) {
        fleet::StoredBuilding stored;
        stored.building = b.name;
        stored.way = context.wayOf(b);
        if (!stored.way) {
            // Refusals are gathered instead of failing at once, so one run reports every building
            // that needs attention.
            refused << b.name + QStringLiteral(": ") + notReachableText(b.name);
            continue;
        }
        if (dataSet == history::kSettings) {
            stored.settings = context.storedSettings(b);
        } else if (dataSet == history::kCodes) {
            stored.codes = context.storedCodes(b);
        } else {
            const QList<tenants::TenantFields> rows = context.storedTenants(b);
            // The tenant list counts as started only when it has rows and its first unit is not a
            // hint unit.
            stored.tenantsStarted = !rows.isEmpty() && !tenants::isHintUnit(rows.first().unit);
            stored.tenantLines = listLines(rows);
            if (choice.changesOnly)
                stored.known = history::knownTenantState(context.historyOf(b.name).entries);
        }
        // planWrite gives either a job or a refusal text for this building.
        const fleet::PlannedWrite plan = fleet::planWrite(stored, choice);
        if (plan.job)
            jobs << *plan.job;
        else
            refused << plan.refusal;
    }
    // Nothing goes out while any building's values would be refused: the
    // person fixes them first, as on the screens.
    if (!refused.isEmpty())
        fail(kRefused, refused.join(QLatin1Char('\n')));

    QList<std::shared_ptr<fleet::WriteResult>> results;
    fleet::Runner runner(parallel);
    // Every job goes to the runner, so runner index, results index and jobs index are the same
    // here, unlike in check.
    for (const fleet::WriteJob &job : jobs) {
        auto result = std::make_shared<fleet::WriteResult>();
        result->building = job.building;
        results << result;
        runner.add(job.building, job.way.throughModem(), [job, result](comm::ControllerLink &line, const auto &cancelled) {
            *result = fleet::writeController(line, job, cancelled);
        });
    }
    QObject::connect(&runner, &fleet::Runner::finished, &runner, [&](int index, const QString &) {
        const fleet::WriteResult &result = *results[index];
        // An entry is recorded only when it names a building.
        if (!result.entry.building.isEmpty())
            context.record(result.entry);
        // Stored once the controller holds them, with the paddings the write made.
        if (result.outcome == fleet::WriteOutcome::Verified && fleet::storesAfterWrite(jobs[index])) {
            try {
                db::OpenedTable stored = context.openTable(fleet::writtenTable(jobs[index]));
                fleet::storeWritten(stored, jobs[index]);
            } catch (const db::DbError &) {
                say(QStringLiteral("%1: what was sent could not be stored").arg(result.building));
            }
        }
    });
    runAll(runner, QStringLiteral("Writing the %1 to controllers").arg(dataSet));

    // Outcomes other than Verified and NotReachable count against the total without counting as
    // unreached.
    int verified = 0, unreached = 0;
    QStringList lines;
    for (const std::shared_ptr<fleet::WriteResult> &result : results) {
        lines << fleet::writeLine(*result);
        if (result->outcome == fleet::WriteOutcome::Verified)
            ++verified;
        else if (result->outcome == fleet::WriteOutcome::NotReachable)
            ++unreached;
    }
    printLines(lines);
    const QString summary =
        QStringLiteral("%1 of %2 written and verified").arg(verified).arg(results.size());
    // Any unreached building exits with kNoController. Any other shortfall from all verified exits
    // with kRefused.
    if (unreached)
        fail(kNoController, summary);
    if (verified < results.size())
        fail(kRefused, summary);
    say(summary);
}

QList<Command> fleetCommands()
{
    // Each entry gives the command name, its words, its usage, its description, its options and
    // its handler. An option with a third string takes a value of that name.
    return {
        {"connection",
         {"BUILDING"},
         "[--network HOST:PORT [--rfc2217] | --modem NUMBER | --none]",
         "Sets and shows how the building's controller is reached when no way is given.",
         {{"network", "Through the device server at HOST:PORT.", "HOST:PORT"},
          {"rfc2217", "With --network: the device server speaks RFC 2217 (COM port control)."},
          {"modem", "Through the modem on the comm port, dialling NUMBER (kept as the building's phone).", "NUMBER"},
          {"none", "Not at all: check --all leaves the building out."}},
         connection},
        {"check",
         {"[BUILDING...]"},
         "[--all] [--parallel N] [--csv]",
         "Reads every data set of each building's controller and says whether it holds what the database does.",
         {{"all", "Every building that has a way to reach its controller set."},
          {"parallel", "Reach up to N device servers at once (1 to 16; default the saved count, 4 unless changed).", "N"},
          {"csv", "Print the results as CSV."}},
         check},
    };
}

} // namespace cli
