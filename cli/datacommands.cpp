// show, export, import: a building's data sets as the database holds them.
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/csvimport.h"
#include "cli/datasets.h"
#include "cli/output.h"
#include "cli/status.h"

namespace cli {

namespace {

// The first word picks the data set and the second the building.
void show(Context &context, const Invocation &call)
{
    const DataSet set = dataSetOf(call.words[0]);
    printLines(shownLines(set, context.storedValues(set, context.building(call.words[1]))));
}

// Each value goes through spreadsheetCell, so import's unwrapFormula returns it exactly. Names,
// captions and tenant ids are written as they are.
void exportSet(Context &context, const Invocation &call)
{
    const DataSet set = dataSetOf(call.words[0]);
    const Building b = context.building(call.words[1]);
    QByteArray out;
    switch (set) {
    case DataSet::Settings:
        out = csvLine({"Setting", "Value"});
        for (const QStringList &row : settingRows(context.storedSettings(b)))
            out += csvLine({row[0], spreadsheetCell(row[1])});
        break;
    case DataSet::Codes:
        out = csvLine({"Entry", "Code"});
        for (const QStringList &row : codeRows(context.storedCodes(b)))
            out += csvLine({row[0], spreadsheetCell(row[1])});
        break;
    case DataSet::Tenants:
        out = csvLine(kTenantHeader);
        for (const tenants::TenantFields &t : context.storedTenants(b))
            out += csvLine({t.id, spreadsheetCell(t.name), spreadsheetCell(t.unit), spreadsheetCell(t.phone),
                            spreadsheetCell(t.code)});
        break;
    }
    // The mark is added only to a saved file; standard output gets the bare UTF-8. parseCsv strips
    // the mark again on import.
    if (call.has("o"))
        // The byte-order mark tells a spreadsheet the file is UTF-8.
        saveFile(call.value("o"), QByteArray("\xEF\xBB\xBF") + out);
    else
        writeOut(out);
}

// The third word is the path of the CSV file to read.
void importSet(Context &context, const Invocation &call)
{
    const DataSet set = dataSetOf(call.words[0]);
    importCsv(context, set, context.building(call.words[1]), call.words[2]);
}

} // namespace

// All three commands take the data-set word first and the building second; import also takes a
// file.
QList<Command> dataCommands()
{
    return {
        {"show", {kDataSetWords, "BUILDING"}, {}, "Prints a data set as the database holds it.", {}, show},
        {"export",
         {kDataSetWords, "BUILDING"},
         "[-o FILE]",
         "Writes a data set as CSV (UTF-8), to standard output or to FILE.",
         {{"o", "Save the CSV in FILE.", "FILE"}},
         exportSet},
        {"import",
         {kDataSetWords, "BUILDING", "FILE"},
         {},
         "Stores a data set from a CSV file, checked whole: nothing changes unless every row passes.",
         {},
         importSet},
    };
}

} // namespace cli
