// history: what was written to and read from the controllers, newest first.
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/output.h"
#include "cli/status.h"

namespace cli {

namespace {

void showHistory(Context &context, const Invocation &call)
{
    const QString building = call.words.value(0);
    if (!building.isEmpty())
        context.building(building); // a mistyped name is said, not shown as an empty history
    const history::HistoryStore::Listing listing = context.historyOf(building);
    if (call.has("csv")) {
        QByteArray bytes = csvLine(history::historyCsvHeader());
        for (const history::Entry &entry : listing.entries) {
            QStringList row = history::historyCsvRow(entry);
            for (QString &field : row)
                field = safeForSpreadsheet(field); // names and values are others' text
            bytes += csvLine(row);
        }
        writeOut(bytes);
    } else {
        QStringList lines;
        for (const history::Entry &entry : listing.entries)
            lines << history::historyLine(entry);
        printLines(lines);
    }
    if (listing.unreadable > 0)
        say(history::unreadableRows(listing.unreadable));
}

} // namespace

QList<Command> historyCommands()
{
    return {
        {"history",
         {"[BUILDING]"},
         "[--csv]",
         "Lists every write to and read from the controllers (of one building), newest first.",
         {{"csv", "Print the history as CSV, with the values written or read."}},
         showHistory},
    };
}

} // namespace cli
