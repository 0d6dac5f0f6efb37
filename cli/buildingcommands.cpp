// buildings, add-building, delete-building: the building screen's work.
#include "buildings/buildingrules.h"
#include "buildings/buildingstore.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/output.h"
#include "cli/status.h"
#include "db/buildingtables.h"

namespace cli {

namespace {

void listBuildings(Context &context, const Invocation &)
{
    // The header row names the same five columns written for each building below.
    QByteArray out = csvLine({"ID", "Name", "Address", "Phone", "Units"});
    for (const Building &b : context.liveBuildings())
        out += csvLine({b.id, spreadsheetCell(b.name), spreadsheetCell(b.address), safeForSpreadsheet(b.phone),
                        safeForSpreadsheet(b.units)});
    writeOut(out);
}

void addBuilding(Context &context, const Invocation &call)
{
    // Only the name is trimmed; the other fields are passed on as given.
    const buildings::BuildingFields fields{buildings::trimBlanks(call.words[0]), call.value("address"),
                                           call.value("phone"),   call.value("units"),
                                           call.value("manager"), call.value("mgr-phone")};
    // The building rules are checked before the table is opened, so a refused building never
    // touches the database.
    if (const std::optional<buildings::Refusal> refusal = buildings::checkBeforeWrite(fields))
        fail(kRefused, refusal->message);
    db::OpenedTable main = context.openTable(db::kMainTable);
    buildings::AddResult added;
    try {
        added = buildings::addBuilding(*main.database, *main.recordset, fields);
    } catch (const db::ReadOnly &) {
        fail(kRefused, db::kReadOnlyText);
    } catch (const db::FileRefused &refused) {
        failNoDatabase(refused);
    } catch (const db::DbError &error) {
        // An error with no cause of its own is reported as "Incorrect data".
        fail(kRefused, error.cause().isEmpty() ? QStringLiteral("Incorrect data") : error.cause());
    }
    if (added.outcome == buildings::AddOutcome::Duplicate)
        fail(kRefused, QStringLiteral("Duplicated Name"));
    // A reused name restores the earlier building instead of printing a new ID.
    if (added.outcome == buildings::AddOutcome::Reused)
        say(QStringLiteral("\"%1\" was deleted before and is back, with its settings and special codes")
                .arg(fields.name));
    else
        printLines({added.id});
}

void deleteBuilding(Context &context, const Invocation &call)
{
    // The building is resolved by name before the table is opened.
    const Building b = context.building(call.words[0]);
    db::OpenedTable main = context.openTable(db::kMainTable);
    try {
        db::Recordset &rows = *main.recordset;
        rows.moveFirst();
        // Scans Main from its first row to the row whose ID matches, leaving the recordset
        // positioned there for clearBuilding.
        while (!rows.eof() && rows.text(db::MainId) != b.id)
            rows.moveNext();
        buildings::clearBuilding(rows);
    } catch (const db::ReadOnly &) {
        fail(kRefused, db::kReadOnlyText);
    } catch (const db::FileRefused &refused) {
        failNoDatabase(refused);
    } catch (const db::DbError &) {
        fail(kRefused, QStringLiteral("Incorrect data"));
    }
}

} // namespace

QList<Command> buildingCommands()
{
    // Options shared by add-building only; each third field is the value's placeholder name in the
    // help.
    const QList<QCommandLineOption> details{
        {"address", "The building's address.", "A"},      {"phone", "The building's phone number.", "P"},
        {"units", "The number of units, 1 to 250.", "N"}, {"manager", "The building manager.", "M"},
        {"mgr-phone", "The manager's phone number.", "P"}};
    // Each entry gives its name, positional arguments, usage line, description, options and
    // handler.
    return {
        {"buildings", {}, {}, "Lists the buildings as CSV: ID, name, address, phone, units.", {}, listBuildings},
        {"add-building",
         {"NAME"},
         "--address A --phone P --units N --manager M --mgr-phone P",
         "Adds a building under the building screen's rules and prints its ID.",
         details,
         addBuilding},
        {"delete-building", {"NAME"}, {}, "Clears a building from the list, as the building screen's Clear does.", {},
         deleteBuilding},
    };
}

} // namespace cli
