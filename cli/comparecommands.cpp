// compare: a building's controller against its database, difference by difference.
#include "cli/command.h"
#include "cli/datasets.h"
#include "cli/output.h"
#include "cli/status.h"
#include "db/buildingtables.h"
#include "settings/settingscompare.h"
#include "specialcodes/specialcodescompare.h"
#include "tenants/tenantcompare.h"

namespace cli {

namespace {

void compare(Context &context, const Invocation &call)
{
    const DataSet set = dataSetOf(call.words[0]);
    const Building b = context.building(call.words[1]);
    // The database's side first: a database that is no use fails before the line is touched.
    settings::SettingsValues storedSettings;
    specialcodes::Codes storedCodes;
    QStringList storedLines;
    switch (set) {
    case DataSet::Settings:
        storedSettings = context.storedSettings(b);
        break;
    case DataSet::Codes:
        storedCodes = context.storedCodes(b);
        break;
    case DataSet::Tenants:
        storedLines = listLines(context.storedTenants(b));
        break;
    }

    context.connect(call.optional("modem"));
    reports::Comparison comparison;
    try {
        switch (set) {
        case DataSet::Settings:
            comparison = settings::compareSettings(b.name, storedSettings, context.readSettings());
            break;
        case DataSet::Codes:
            comparison = specialcodes::compareCodes(b.name, storedCodes, context.readCodes());
            break;
        case DataSet::Tenants:
            comparison = tenants::compareTenants(b.name, storedLines, context.readTenants(b));
            break;
        }
    } catch (const comm::LinkError &) {
        context.lineLost();
    }
    context.endSession();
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
         "[--modem NUMBER]",
         "Reads a data set from the building's controller and prints how it differs from the database.",
         {{"modem", "Dial NUMBER through the modem on the comm port.", "NUMBER"}},
         compare},
    };
}

} // namespace cli
