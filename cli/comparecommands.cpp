// compare: a building's controller against its database, difference by difference.
#include "cli/command.h"
#include "cli/datasets.h"
#include "cli/lineoptions.h"
#include "cli/output.h"
#include "cli/status.h"
#include "settings/settingscompare.h"
#include "specialcodes/specialcodescompare.h"
#include "tenants/tenantcompare.h"

namespace cli {

namespace {

// Settings and codes return from inside the switch, while tenants breaks out to the final return,
// so every data set yields a comparison.
reports::Comparison comparisonOf(DataSet set, const QString &building, const DataSetValues &stored,
                                 const DataSetValues &held)
{
    switch (set) {
    case DataSet::Settings:
        return settings::compareSettings(building, stored.settings, held.settings);
    case DataSet::Codes:
        return specialcodes::compareCodes(building, stored.codes, held.codes);
    case DataSet::Tenants:
        break;
    }
    return tenants::compareTenants(building, stored.tenantLines, held.tenantLines);
}

void compare(Context &context, const Invocation &call)
{
    // The line options are applied before anything connects.
    chooseLine(context, call);
    // runCommandLine has already checked that there are exactly two words: the data-set word and
    // the building name.
    const DataSet set = dataSetOf(call.words[0]);
    const Building b = context.building(call.words[1]);
    // The database's side first: a database that is no use fails before the line is touched.
    const DataSetValues stored = context.storedValues(set, b);
    // Connects, reads and records the read in the history, ending with status 4 if the controller
    // stops answering.
    const DataSetValues held = context.readFromController(set, b, call.optional("modem"));
    const reports::Comparison comparison = comparisonOf(set, b.name, stored, held);
    // The differences are printed first, and then any difference ends the command with kDiffer and
    // their count, so a script can tell a match from a mismatch by the exit status.
    printLines(reports::differenceLines(comparison));
    if (comparison.differences() > 0)
        fail(kDiffer, reports::differenceCount(comparison.differences()));
}

} // namespace

QList<Command> compareCommands()
{
    return {
        {"compare",
         {kDataSetWords, "BUILDING"},
         kLineUsage,
         "Reads a data set from the building's controller and prints how it differs from the database.",
         lineOptions(),
         compare},
    };
}

} // namespace cli
