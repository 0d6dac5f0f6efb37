/*
 * Holds what each command works on and turns every failure into an exit status. The constructor
 * resolves the application folder, the database path, the comm port and the trace, and it
 * publishes the folder, port and database path to the session. openTable is the single door to the
 * database, and it turns any database error into "No Data Base Available". The building list and
 * the stored data sets are read through it. connect chooses a network, modem or direct line and
 * records failed attempts. readFromController pairs startRecord with record, so a read appears
 * once in the history with its start time, graded by how many exchanges went silent or were
 * misunderstood.
 */
#include "cli/context.h"

#include "app/appfolder.h"
#include "app/databasechoice.h"
#include "app/firststart.h"
#include "app/sessionstate.h"
#include "app/setupfile.h"
#include "buildings/buildingrules.h"
#include "cli/output.h"
#include "cli/status.h"
#include "db/buildingtables.h"
#include "db/partfile.h"
#include "db/serveraddress.h"
#include "link/networkstore.h"
#include "link/exchange.h"
#include "link/serialtrace.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "specialcodes/specialcodesstore.h"
#include "settings/settingsstore.h"
#include "tenants/tenantstore.h"
#include "tenants/tenanttransfer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace cli {

void failNoDatabase(const db::DbError &error)
{
    // A refusal that is not damage carries its own message; damage and any other error get the
    // general text.
    const auto *refused = dynamic_cast<const db::FileRefused *>(&error);
    if (refused && !dynamic_cast<const db::FileDamaged *>(&error))
        fail(kNoDatabase, refused->message());
    const QString cause = db::causeBeneath(error);
    // The engine's cause, when there is one, goes on its own line beneath the general text.
    fail(kNoDatabase, cause.isEmpty() ? kNoDatabaseText : kNoDatabaseText + QLatin1Char('\n') + cause);
}

Context::Context(const GlobalOptions &options, const QString &executableFolder)
{
    // --app-dir is passed through as command-line words, so the folder is chosen by the same rule
    // the program itself uses.
    QStringList folderArgs;
    if (options.appDir)
        folderArgs << QStringLiteral("--app-dir") << *options.appDir;
    m_appFolder = app::chooseAppFolder(folderArgs, executableFolder);
    app::setAppFolder(m_appFolder);
    // With no --db, the empty string lets databaseToOpen pick the default database in the folder.
    m_databasePath = app::databaseToOpen(m_appFolder, options.database.value_or(QString()));

    if (options.port) {
        // "0", "40000" and "abc" all fail here. The checked range is exactly what fits in qint16,
        // so the cast cannot overflow.
        bool ok = false;
        const int port = options.port->toInt(&ok);
        if (!ok || port < 1 || port > 32767)
            fail(kUsage, QStringLiteral("--port takes a comm port number from 1 to 32767"));
        m_port = qint16(port);
    }
    // A folder's first use, by the program or by this tool, sets it up alike.
    QString warning;
    // Called only after --port has been checked, so a bad port fails before the folder is set up.
    // The returned port is setup.txt's.
    const qint16 configuredPort = app::startInAppFolder(m_appFolder, &warning);
    if (!warning.isEmpty())
        say(warning);
    // Stale part files are removed only for a file database, and only in that file's folder.
    if (!db::isServerAddress(m_databasePath))
        db::removeStaleParts(QFileInfo(m_databasePath).absolutePath());
    // setup.txt's port is used only when --port was not given.
    if (!options.port)
        m_port = configuredPort;
    app::session().CommPort = m_port;
    app::session().DatabasePath = m_databasePath;
    // --trace takes precedence over TARVIX_TRACE; when both are empty, no trace is started.
    const QString tracePath = options.trace ? *options.trace : qEnvironmentVariable("TARVIX_TRACE");
    if (!tracePath.isEmpty() && !comm::startTrace(tracePath))
        fail(kUsage, QStringLiteral("%1 could not be opened for the trace").arg(tracePath));
}

void failWithCause(const QString &message, const db::DbError &error)
{
    // A damaged file ends with the no-database status, not with kRefused.
    if (dynamic_cast<const db::FileDamaged *>(&error))
        failNoDatabase(error);
    const QString cause = db::causeBeneath(error);
    fail(kRefused, cause.isEmpty() ? message : message + QLatin1Char('\n') + cause);
}

db::OpenedTable Context::openTable(const QString &table)
{
    // A database named with --db is never made: a mistyped name must not pass for a new one.
    if (!db::isServerAddress(m_databasePath) && !QFileInfo(m_databasePath).isFile())
        fail(kNoDatabase, kNoDatabaseText + QLatin1Char('\n') +
                              QStringLiteral("There is no file %1. Name an existing database with --db.").arg(m_databasePath));
    // Any database error while opening ends the command, so callers always get a usable table.
    try {
        return db::openBuildingData(m_databasePath, table);
    } catch (const db::DbError &error) {
        failNoDatabase(error);
    }
}

QList<Building> Context::liveBuildings()
{
    db::OpenedTable main = openTable(db::kMainTable);
    db::Recordset &rows = *main.recordset;
    QList<Building> all;
    QList<buildings::MainRowSummary> summaries;
    try {
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            // A column past the row's end reads as an empty string, so a row with fewer columns
            // still makes a Building.
            auto text = [&rows](int column) { return column < rows.columnCount() ? rows.text(column) : QString(); };
            all << Building{text(db::MainId),    text(db::MainName),    text(db::MainAddress), text(db::MainPhone),
                            text(db::MainUnits), text(db::MainManager), text(db::MainMgrPhone)};
            summaries << buildings::MainRowSummary{all.last().name, all.last().address};
        }
    } catch (const db::DbError &error) {
        failNoDatabase(error);
    }
    // A main table with no rows at all is treated as no database.
    if (all.isEmpty())
        fail(kNoDatabase, kNoDatabaseText);
    QList<Building> live;
    // listMain is handed the summaries in the same order as all, so each listed row index points
    // straight into all.
    for (int row : buildings::listMain(summaries).listedRows)
        if (row > 0) // the first row is the hint row, listed only while no building is
            live << all[row];
    return live;
}

Building Context::building(const QString &name)
{
    // The main table is read again on every call, and the first building whose name matches
    // exactly is returned.
    for (const Building &b : liveBuildings())
        if (b.name == name)
            return b;
    // An unknown name is a refusal (kRefused), not a database failure.
    fail(kRefused, QStringLiteral("There is no building named \"%1\"").arg(name));
}

QList<tenants::TenantFields> Context::storedTenants(const Building &b)
{
    db::OpenedTable table = openTable(b.name);
    QList<tenants::TenantFields> rows;
    try {
        // Every row of the building's own table is read in recordset order; a read error ends the
        // command as no database.
        for (table.recordset->moveFirst(); !table.recordset->eof(); table.recordset->moveNext())
            rows << tenants::readTenantRow(*table.recordset);
    } catch (const db::DbError &error) {
        failNoDatabase(error);
    }
    return rows;
}

settings::SettingsValues Context::storedSettings(const Building &b)
{
    db::OpenedTable table = openTable(db::settingsTableName(b.name));
    try {
        return settings::loadSettings(*table.recordset);
    } catch (const db::DbError &error) {
        failNoDatabase(error);
    }
}

specialcodes::Codes Context::storedCodes(const Building &b)
{
    db::OpenedTable table = openTable(db::specialCodesTableName(b.name));
    try {
        return specialcodes::loadCodes(*table.recordset);
    } catch (const db::DbError &error) {
        failNoDatabase(error);
    }
}

std::optional<fleet::Way> Context::wayOf(const Building &b)
{
    // The main table is opened only for its database handle.
    const std::shared_ptr<db::Database> database = openTable(db::kMainTable).database;
    fleet::Way way;
    way.commPort = m_port;
    try {
        // A network reach takes the saved address, a modem reach dials the building's phone, and
        // none or unset gives no way. A database error ends the command.
        switch (comm::loadReach(*database, b.name)) {
        case comm::Reach::Network:
            way.network = comm::loadNetworkAddress(*database, b.name);
            return way;
        case comm::Reach::Modem:
            way.dial = b.phone;
            return way;
        case comm::Reach::None:
        case comm::Reach::Unset:
            break;
        }
    } catch (const db::DbError &) {
        fail(kNoDatabase, kNoDatabaseText);
    }
    return std::nullopt;
}

void Context::connect(const std::optional<QString> &given, const QString &building)
{
    // A number given to this call wins over the one set by useModem.
    const std::optional<QString> dial = given ? given : m_dial;
    // A --modem value with nothing dialable in it is a usage error.
    if (dial && comm::dialString(*dial).isEmpty())
        fail(kUsage, QStringLiteral("--modem needs a number to dial"));
    if (dial && m_network)
        fail(kUsage, QStringLiteral("--network does not go with --modem"));
    // m_via is set before connecting, so the history entries recorded on failure already say how
    // the line was reached.
    m_via = m_network ? comm::lineDescription(*m_network) : comm::lineDescription(m_port, dial);
    auto recordAttempt = [&](history::Result result) {
        record(history::entryNow(building, history::kConnection, history::Direction::Connect, result));
    };
    comm::ConnectOutcome outcome = comm::ConnectOutcome::NotFound;
    try {
        outcome = m_network ? comm::connectController(m_line, *m_network) : comm::connectController(m_line, m_port, dial);
    } catch (const comm::LinkError &) {
        recordAttempt(history::Result::NotResponding);
        lineLost();
    }
    // Any outcome other than Connected is recorded as not found, and the message names the device
    // server or the comm port.
    if (outcome != comm::ConnectOutcome::Connected) {
        recordAttempt(history::Result::NotFound);
        fail(kNoController, m_network ? QStringLiteral("Tarvix not found at %1").arg(comm::describe(*m_network))
                                      : QStringLiteral("Tarvix not found on Comm %1").arg(m_port));
    }
}

void Context::startRecord(const QString &building, const QString &dataSet, history::Direction direction)
{
    // m_started is set only after the in-progress entry is written, so that write does not pair
    // with itself.
    history::Entry started = history::entryNow(building, dataSet, direction, history::Result::InProgress);
    record(started);
    m_started = started;
}

void Context::record(const history::Entry &entry)
{
    history::Entry made = entry;
    // An entry with no via gets the line this context connected through.
    if (made.via.isEmpty())
        made.via = m_via;
    // The entry that ends a started one must match it on building, data set and direction. It then
    // takes the start time and clears m_started, so only one entry pairs.
    if (m_started && m_started->building == entry.building && m_started->dataSet == entry.dataSet &&
        m_started->direction == entry.direction) {
        made.time = m_started->time;
        m_started.reset();
    }
    // A history that cannot be written only prints a note: a read-only database gets kReadOnlyText
    // and any other database error gets kNotRecorded, and the command goes on.
    try {
        history::HistoryStore(*openTable(db::kMainTable).database).append(made);
    } catch (const db::ReadOnly &) {
        say(db::kReadOnlyText);
    } catch (const db::DbError &) {
        say(history::kNotRecorded);
    }
}

history::HistoryStore::Listing Context::historyOf(const QString &building)
{
    try {
        return history::HistoryStore(*openTable(db::kMainTable).database).entries(building);
    } catch (const db::DbError &) {
        // An unreadable history ends the command as no database, with kUnreadable.
        fail(kNoDatabase, history::kUnreadable);
    }
}

void Context::lineLost()
{
    // The port is closed before the command ends, so nothing is left open on the line.
    m_line.Close();
    fail(kNoController, kNotResponding);
}

DataSetValues Context::storedValues(DataSet set, const Building &b)
{
    DataSetValues values;
    // Only the field for the chosen set is filled; the other two stay default.
    switch (set) {
    case DataSet::Settings:
        values.settings = storedSettings(b);
        break;
    case DataSet::Codes:
        values.codes = storedCodes(b);
        break;
    case DataSet::Tenants:
        values.tenantLines = listLines(storedTenants(b));
        break;
    }
    return values;
}

DataSetValues Context::readFromController(DataSet set, const Building &b, const std::optional<QString> &dial)
{
    openTable(db::kMainTable); // a database that is no use fails before the line is touched
    connect(dial, b.name);
    DataSetValues values;
    // The in-progress entry and the finished entry share the building, data set and direction, so
    // the finished one takes its time.
    startRecord(b.name, historyName(set), history::Direction::Read);
    history::Entry entry =
        history::entryNow(b.name, historyName(set), history::Direction::Read, history::Result::Complete);
    // The counters are taken before the read, so only this read's silent and misunderstood
    // exchanges grade it.
    const int silentBefore = m_line.silentExchanges();
    const int misunderstoodBefore = m_line.misunderstoodExchanges();
    try {
        switch (set) {
        case DataSet::Settings:
            values.settings = readSettings();
            break;
        case DataSet::Codes:
            values.codes = readCodes();
            break;
        case DataSet::Tenants:
            values.tenantLines = readTenants(b);
            break;
        }
    } catch (const comm::LinkError &) {
        entry.result = history::Result::NotResponding;
        record(entry);
        lineLost();
    }
    // readResult grades the read from the two differences; NotUnderstood is checked below.
    const history::Result result = history::readResult(m_line.silentExchanges() - silentBefore,
                                                       m_line.misunderstoodExchanges() - misunderstoodBefore);
    // The session is ended before the history is written.
    endSession();
    if (set == DataSet::Tenants) {
        // The tenant entry is built from the lines read, while the others carry the result and the
        // values read.
        entry = history::tenantReadEntry(b.name, m_via, values.tenantLines, result);
    } else {
        entry.result = result;
        entry.values = sentValues(set, values);
    }
    // The read is recorded before the NotUnderstood check, so a misread still appears in the
    // history.
    record(entry);
    // A reply in the wrong form is no reading of the controller: nothing of it is shown or compared.
    if (result == history::Result::NotUnderstood)
        fail(kNoController, kNotResponding);
    return values;
}

void Context::endSession() { comm::endSessionAndClose(m_line); }

settings::SettingsValues Context::readSettings()
{
    settings::SettingsValues values;
    // The count is taken before block 1, so any rise means block 1's reply was misunderstood.
    const int misunderstood = m_line.misunderstoodExchanges();
    settings::readBlock1(m_line, values);
    if (m_line.misunderstoodExchanges() > misunderstood)
        return values; // the rest of a reply in the wrong form may still be coming: nothing more is asked
    settings::readBlock2(m_line, values);
    // The boxes' length rules cut what an odd controller sends, as the screen shows it.
    for (const QString &box : settings::boxNames()) {
        // Each box is cut to its length rule; the message, if any, is printed and the box keeps
        // the cut text.
        const ui::LengthVerdict verdict = ui::enforceLength(settings::boxRule(box), settings::boxText(values, box));
        if (verdict.message)
            say(*verdict.message);
        settings::boxText(values, box) = verdict.text;
    }
    return values;
}

specialcodes::Codes Context::readCodes() { return specialcodes::readCodes(m_line); }

QStringList Context::readTenants(const Building &b)
{
    // The number of records to read follows from the unit count in the building's units field.
    const int records = tenants::recordsToRead(buildings::unitCountOf(b.units));
    QStringList lines;
    // The progress line is sized to the number of records to be read.
    tenants::readTenantRecords(m_line, records, lines,
                               progressLine(QStringLiteral("Reading the tenant list from the Tarvix..."), records));
    return lines;
}

} // namespace cli
