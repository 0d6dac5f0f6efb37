// write, read, report: the exchanges with a building's controller.
#include "cli/command.h"
#include "cli/datasets.h"
#include "cli/fleetcommands.h"
#include "cli/lineoptions.h"
#include "cli/output.h"
#include "cli/status.h"
#include "db/buildingtables.h"
#include "reports/report.h"
#include "settings/settingsreport.h"
#include "settings/settingsstore.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "specialcodes/specialcodesreport.h"
#include "tenants/tenantreport.h"
#include "tenants/tenantrules.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantrecords.h"
#include "tenants/tenanttransfer.h"

#include <QDate>

#include <limits>

namespace cli {

namespace {

void writeSet(Context &context, const Invocation &call)
{
    // The first word picks settings, codes or tenants.
    const DataSet set = dataSetOf(call.words[0]);
    // Any of --all, --parallel or --set, or anything other than exactly one building word, takes
    // the many-building path. That path refuses explicit line options because each building uses
    // its saved way.
    if (call.has("all") || call.has("parallel") || call.has("set") || call.words.size() != 2) {
        if (call.has("network") || call.has("modem") || call.has("rfc2217"))
            fail(kUsage, QStringLiteral("a write to many buildings reaches each by its own way "
                                        "(tarvix-cli connection BUILDING)"));
        writeToMany(context, call, historyName(set));
        return;
    }
    // The line options are applied before the building is looked up.
    chooseLine(context, call);
    const Building b = context.building(call.words[1]);
    // Everything is checked before the line is touched, as Write checks before it sends.
    settings::Validation checkedSettings;
    specialcodes::Codes codes;
    QStringList lines;
    switch (set) {
    case DataSet::Settings:
        // The stored settings are validated, and the first failing box refuses the write; the
        // message shows the box name without its first three characters.
        checkedSettings = settings::validate(context.storedSettings(b));
        if (checkedSettings.failure)
            fail(kRefused, checkedSettings.failure->box.mid(3) + QStringLiteral(": ") + checkedSettings.failure->message);
        break;
    case DataSet::Codes:
        codes = context.storedCodes(b);
        // A refusal names the caption of the entry that failed.
        if (const std::optional<specialcodes::Refusal> refusal = specialcodes::checkCodes(codes))
            fail(kRefused, specialcodes::entries()[refusal->entry].caption + QStringLiteral(": ") + refusal->message);
        break;
    case DataSet::Tenants: {
        const QList<tenants::TenantFields> rows = context.storedTenants(b);
        // As on the list screen: while its first row is the hint row the list has not been started.
        if (rows.isEmpty() || tenants::isHintUnit(rows.first().unit))
            fail(kRefused, QStringLiteral("The tenant list of \"%1\" has not been started").arg(b.name));
        lines = listLines(rows);
        break;
    }
    }

    // A changes-only write needs the controller's last known list, from the history.
    std::optional<history::KnownState> known;
    QList<int> records;
    const bool changesOnly = call.has("changes-only");
    // Changes-only is allowed only for tenants. It needs a known state from the history;
    // changedRecords then compares the known lines with the database's lines, and the offer and
    // the keypad warning are printed.
    if (changesOnly) {
        if (set != DataSet::Tenants)
            fail(kUsage, QStringLiteral("--changes-only writes the tenant list only"));
        known = history::knownTenantState(context.historyOf(b.name).entries);
        if (!known)
            fail(kRefused, QStringLiteral("The history of \"%1\" holds no verified write or full read of its "
                                          "tenant list to write changes against")
                               .arg(b.name));
        records = tenants::changedRecords(known->lines, lines);
        say(history::changesOffer(*known, int(records.size())));
        say(history::kKeypadWarning);
    } else {
        // Otherwise every record index from 0 is listed, stopping at the qint16 maximum, 32767.
        for (int record = 0; record < std::min<qsizetype>(lines.size(), std::numeric_limits<qint16>::max()); ++record)
            records << record;
    }

    // Every record is checked before the line is touched: one that cannot go out as it is refuses the write.
    if (set == DataSet::Tenants)
        for (const int record : std::as_const(records))
            if (const std::optional<QString> problem = tenants::recordWriteProblem(record, lines.value(record)))
                fail(kRefused, *problem);
    // The line is touched only after every check has passed.
    context.connect(call.optional("modem"), b.name);
    // Marked in progress before sending, so a write killed part-way reads as interrupted.
    context.startRecord(b.name, historyName(set), history::Direction::Write);
    bool verified = false;
    int acknowledged = 0;
    history::Result result = history::Result::NotVerified;
    // Tenants are recorded with the records sent, the count acknowledged and the known state;
    // settings and codes are recorded with the values sent, and their record field is 0 only when
    // verified.
    auto recordWrite = [&] {
        if (set == DataSet::Tenants) {
            context.record(history::tenantWriteEntry(b.name, QString(), lines, records, changesOnly, result,
                                                     acknowledged, known));
            return;
        }
        history::Entry entry = history::entryNow(b.name, historyName(set), history::Direction::Write, result);
        DataSetValues sent;
        sent.settings = checkedSettings.values;
        sent.codes = codes;
        entry.values = sentValues(set, sent);
        entry.record = result == history::Result::Verified ? 0 : 1;
        context.record(entry);
    };
    try {
        switch (set) {
        case DataSet::Settings:
            // Settings are stored in the database only once the controller has verified them.
            verified = settings::sendSettings(context.line(), checkedSettings.values);
            if (verified) {
                // Stored once the controller holds them, with the paddings Write made.
                db::OpenedTable stored = context.openTable(db::settingsTableName(b.name));
                settings::storeSettings(*stored.database, *stored.recordset, checkedSettings.values);
            }
            break;
        case DataSet::Codes:
            verified = specialcodes::sendCodes(context.line(), codes);
            break;
        case DataSet::Tenants: {
            const tenants::TransferProgress shown =
                progressLine(QStringLiteral("Writing the tenant list to the Tarvix..."), int(records.size()));
            // Each acknowledgement updates acknowledged, so a line lost mid-write still records
            // how far the write got.
            verified = tenants::writeRecords(context.line(), lines, records, [&](int done) {
                           acknowledged = done;
                           if (shown)
                               shown(done);
                       }).outcome == tenants::WriteOutcome::Verified;
            break;
        }
        }
    } catch (const comm::LinkError &) {
        // A dropped line records the write as not responding, then lineLost ends the command with
        // status 4.
        result = history::Result::NotResponding;
        recordWrite();
        context.lineLost();
    } catch (const db::DbError &) {
        context.endSession();
        fail(kRefused, QStringLiteral("There was an error in transferring your data"));
    }
    context.endSession();
    // The write is recorded whether or not it was verified; kTransferred is printed only on
    // success.
    result = verified ? history::Result::Verified : history::Result::NotVerified;
    recordWrite();
    if (!verified)
        fail(kRefused, kNotVerified);
    say(kTransferred);
}

void readSet(Context &context, const Invocation &call)
{
    chooseLine(context, call);
    const DataSet set = dataSetOf(call.words[0]);
    const Building b = context.building(call.words[1]);
    // shownLines formats whatever set was read, and readFromController has already recorded the
    // read.
    printLines(shownLines(set, context.readFromController(set, b, call.optional("modem"))));
}

void report(Context &context, const Invocation &call)
{
    const DataSet set = dataSetOf(call.words[0]);
    // -o is required and is checked before the building is looked up.
    if (!call.has("o"))
        fail(kUsage, QStringLiteral("report needs -o FILE"));
    const Building b = context.building(call.words[1]);
    chooseLine(context, call);
    // --from defaults to database, and any value other than database or controller is a usage
    // error.
    const QString from = call.has("from") ? call.value("from") : QStringLiteral("database");
    if (from != QLatin1String("database") && from != QLatin1String("controller"))
        fail(kUsage, QStringLiteral("--from takes database or controller"));
    const bool fromDatabase = from == QLatin1String("database");
    // Reading from the controller connects and records the read; the database path never touches
    // the line.
    const DataSetValues values =
        fromDatabase ? context.storedValues(set, b) : context.readFromController(set, b, call.optional("modem"));

    // Today's date is handed to each report.
    const QDate today = QDate::currentDate();
    reports::Report r;
    switch (set) {
    case DataSet::Settings:
        r = settings::settingsReport(b.name, values.settings, fromDatabase, today);
        break;
    case DataSet::Codes:
        r = specialcodes::specialCodesReport(b.name, values.codes, fromDatabase, today);
        break;
    case DataSet::Tenants:
        r = tenants::tenantListReport(b.name, fromDatabase, values.tenantLines, today);
        break;
    }
    // The report's file lines are turned into bytes and saved at the path given by -o.
    saveFile(call.value("o"), reports::fileBytes(r.fileLines));
}

} // namespace

QList<Command> controllerCommands()
{
    // The three commands share the same line options.
    const QList<QCommandLineOption> line = lineOptions();
    return {
        {"write",
         {kDataSetWords, "[BUILDING...]"},
         kLineUsage + QStringLiteral(" [--changes-only] [--all] [--parallel N] [--set NAME=VALUE]"),
         "Writes a data set from the database into the building's controller (or several, or --all) and checks it.",
         line + QList<QCommandLineOption>{
          {"changes-only", "Tenants: write only the records that differ from the controller's last known list."},
          {"all", "Every building that has a way to reach its controller set (tarvix-cli connection)."},
          {"parallel", "With several buildings: reach up to N device servers at once (1 to 16; default the saved count, 4 unless changed).", "N"},
          {"set", "Settings or codes, with several buildings: that one value (named as show names it) in each, "
                  "every other value kept, stored once the controller has it.", "NAME=VALUE"}},
         writeSet},
        {"read",
         {kDataSetWords, "BUILDING"},
         kLineUsage,
         "Reads a data set from the building's controller and prints it.",
         line,
         readSet},
        {"report",
         {kDataSetWords, "BUILDING"},
         "[--from database|controller] " + kLineUsage + " -o FILE",
         "Saves a data set's report, from the database or read from the controller.",
         line + QList<QCommandLineOption>{
          {"from", "Where the values come from: database (the default) or controller.", "database|controller"},
          {"o", "Save the report in FILE.", "FILE"}},
         report},
    };
}

} // namespace cli
