// tarvix-cli: the screens' work from the command line, through the same core
// functions the screens call. Messages go to standard error, data to standard
// output; the exit status says how it went.
#include "app/appfolder.h"
#include "app/numericreading.h"
#include "app/sessionstate.h"
#include "app/setupfile.h"
#include "buildings/buildingrules.h"
#include "buildings/buildingstore.h"
#include "cli/cliseam.h"
#include "cli/csv.h"
#include "db/buildingtables.h"
#include "db/tablewalk.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "link/serialtrace.h"
#include "reports/report.h"
#include "settings/settingsreport.h"
#include "settings/settingsstore.h"
#include "settings/settingswire.h"
#include "specialcodes/specialcodeslink.h"
#include "specialcodes/specialcodesreport.h"
#include "specialcodes/specialcodesstore.h"
#include "tenants/tenantline.h"
#include "tenants/tenantreport.h"
#include "tenants/tenantrules.h"
#include "tenants/tenantstore.h"
#include "tenants/tenanttransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>

namespace {

enum Status { kDone = 0, kRefused = 1, kUsage = 2, kNoDatabase = 3, kNoController = 4 };

const QString kUsageText = QStringLiteral(
    "usage: tarvix-cli [--app-dir DIR] [--db FILE] [--port N] [--trace FILE] COMMAND ...\n"
    "  buildings\n"
    "  add-building NAME --address A --phone P --units N --manager M --mgr-phone P\n"
    "  delete-building NAME\n"
    "  show settings|codes|tenants BUILDING\n"
    "  export settings|codes|tenants BUILDING [-o FILE]\n"
    "  import settings|codes|tenants BUILDING FILE\n"
    "  write settings|codes|tenants BUILDING [--modem NUMBER | --network HOST:PORT [--rfc2217]]\n"
    "  read settings|codes|tenants BUILDING [--modem NUMBER | --network HOST:PORT [--rfc2217]]\n"
    "  report settings|codes|tenants BUILDING [--from database|controller] -o FILE\n"
    "exit status: 0 done, 1 refused or not verified, 2 usage, 3 no usable database,\n"
    "4 controller not responding\n");

const QString kNoDatabaseText = QStringLiteral("No Data Base Available");
const QString kNotResponding = QStringLiteral("The Tarvix is not responding");
const QString kTransferred = QStringLiteral("Your data was transferred successfully");
const QString kNotVerified = QStringLiteral("The Tarvix did not verify that your transmission was successful");

// Every way a command ends early: its status and the message for standard error.
struct Failure {
    int status;
    QString message;
};

[[noreturn]] void fail(int status, const QString &message) { throw Failure{status, message}; }

void say(const QString &text) { std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr); }

// --------------------------------------------------------------------------
// Arguments

const QSet<QString> kValued{"--app-dir", "--db",    "--port",  "--trace", "--address", "--phone", "--units",
                            "--manager", "--mgr-phone", "--modem", "--network", "--from", "-o"};
const QSet<QString> kFlags{"--rfc2217"};
const QSet<QString> kGlobal{"--app-dir", "--db", "--port", "--trace"};

struct Arguments {
    QHash<QString, QString> options;
    QStringList words;
    bool help = false;

    bool has(const QString &o) const { return options.contains(o); }
    QString value(const QString &o) const { return options.value(o); }
};

Arguments parseArguments(const QStringList &args)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            parsed.words << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            parsed.help = true;
        } else if (kValued.contains(a)) {
            if (i + 1 >= args.size())
                fail(kUsage, QStringLiteral("%1 needs a value").arg(a));
            if (parsed.options.contains(a))
                fail(kUsage, QStringLiteral("%1 is given twice").arg(a));
            parsed.options.insert(a, args[++i]);
        } else if (kFlags.contains(a)) {
            parsed.options.insert(a, QString());
        } else {
            fail(kUsage, QStringLiteral("unknown option %1").arg(a));
        }
    }
    return parsed;
}

void allowOnly(const Arguments &a, const QSet<QString> &allowed)
{
    for (auto it = a.options.cbegin(); it != a.options.cend(); ++it)
        if (!kGlobal.contains(it.key()) && !allowed.contains(it.key()))
            fail(kUsage, QStringLiteral("%1 does not go with %2").arg(it.key(), a.words.value(0)));
}

void expectWords(const Arguments &a, int count)
{
    if (a.words.size() != count)
        fail(kUsage, QStringLiteral("%1 takes %2 argument(s)\n").arg(a.words.value(0)).arg(count - 1) + kUsageText);
}

enum class DataSet { Settings, Codes, Tenants };

DataSet dataSetOf(const QString &word)
{
    if (word == QLatin1String("settings"))
        return DataSet::Settings;
    if (word == QLatin1String("codes"))
        return DataSet::Codes;
    if (word == QLatin1String("tenants"))
        return DataSet::Tenants;
    fail(kUsage, QStringLiteral("\"%1\" is not settings, codes or tenants").arg(word));
}

// --------------------------------------------------------------------------
// Output

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    writeOut(bytes);
}

// Written through a temporary file, so a failed write never leaves half a file.
void saveFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(kRefused, QStringLiteral("%1 could not be written").arg(path));
}

// Progress on standard error, only when a person is watching it.
tenants::TransferProgress progressLine(const QString &what, int total)
{
    if (!isatty(STDERR_FILENO))
        return {};
    return [what, total](int done) {
        std::fprintf(stderr, "\r%s %d of %d", qPrintable(what), done, total);
        if (done == total)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    };
}

// --------------------------------------------------------------------------
// The database

struct Building {
    QString id, name, address, phone, units, manager, mgrPhone;
};

class Tool {
public:
    Tool(const Arguments &args, const QString &executableFolder);
    int run();

private:
    // Commands
    void listBuildings();
    void addBuilding();
    void deleteBuilding();
    void show(DataSet set, const Building &b);
    void exportSet(DataSet set, const Building &b);
    void importSet(DataSet set, const Building &b, const QString &file);
    void writeSet(DataSet set, const Building &b);
    void readSet(DataSet set, const Building &b);
    void report(DataSet set, const Building &b);

    // Database steps
    db::OpenedTable openTable(const QString &table);
    QList<Building> liveBuildings();
    Building building(const QString &name);
    QList<tenants::TenantFields> storedTenants(const Building &b);
    settings::SettingsValues storedSettings(const Building &b);
    specialcodes::Codes storedCodes(const Building &b);

    // The line
    void connect();
    void endSession();
    settings::SettingsValues readSettings();
    specialcodes::Codes readCodes();
    QStringList readTenants(const Building &b);

    Arguments m_args;
    QString m_appFolder;
    QString m_databasePath;
    qint16 m_port = 1;
    comm::ControllerLink m_line;
};

Tool::Tool(const Arguments &args, const QString &executableFolder) : m_args(args)
{
    QStringList folderArgs;
    if (args.has("--app-dir"))
        folderArgs << QStringLiteral("--app-dir") << args.value("--app-dir");
    m_appFolder = app::chooseAppFolder(folderArgs, executableFolder);
    app::setAppFolder(m_appFolder);
    m_databasePath = args.has("--db") ? args.value("--db") : app::defaultDatabasePath(m_appFolder);

    if (args.has("--port")) {
        bool ok = false;
        const int port = args.value("--port").toInt(&ok);
        if (!ok || port < 1 || port > 32767)
            fail(kUsage, QStringLiteral("--port takes a comm port number from 1 to 32767"));
        m_port = qint16(port);
    } else if (const std::optional<qint16> port = app::readCommPort(m_appFolder)) {
        m_port = *port;
    }
    app::session().CommPort = m_port;
    app::session().DatabasePath = m_databasePath;
    const QString tracePath = args.has("--trace") ? args.value("--trace") : qEnvironmentVariable("TARVIX_TRACE");
    if (!tracePath.isEmpty() && !comm::startTrace(tracePath))
        fail(kUsage, QStringLiteral("%1 could not be opened for the trace").arg(tracePath));
}

db::OpenedTable Tool::openTable(const QString &table)
{
    // The tool never makes a database: a mistyped folder must not pass for a new install.
    if (!QFileInfo(m_databasePath).isFile())
        fail(kNoDatabase, kNoDatabaseText);
    try {
        return db::openBuildingData(m_databasePath, table);
    } catch (const db::DbError &) {
        fail(kNoDatabase, kNoDatabaseText);
    }
}

QList<Building> Tool::liveBuildings()
{
    db::OpenedTable main = openTable(db::kMainTable);
    db::Recordset &rows = *main.recordset;
    QList<Building> all;
    QList<buildings::MainRowSummary> summaries;
    try {
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            auto text = [&rows](int column) { return column < rows.columnCount() ? rows.text(column) : QString(); };
            all << Building{text(db::MainId),    text(db::MainName),    text(db::MainAddress), text(db::MainPhone),
                            text(db::MainUnits), text(db::MainManager), text(db::MainMgrPhone)};
            summaries << buildings::MainRowSummary{all.last().name, all.last().address};
        }
    } catch (const db::DbError &) {
        fail(kNoDatabase, kNoDatabaseText);
    }
    if (all.isEmpty())
        fail(kNoDatabase, kNoDatabaseText);
    QList<Building> live;
    for (int row : buildings::listMain(summaries).listedRows)
        if (row > 0) // the first row is the hint row, listed only while no building is
            live << all[row];
    return live;
}

Building Tool::building(const QString &name)
{
    for (const Building &b : liveBuildings())
        if (b.name == name)
            return b;
    fail(kRefused, QStringLiteral("There is no building named \"%1\"").arg(name));
}

QList<tenants::TenantFields> Tool::storedTenants(const Building &b)
{
    db::OpenedTable table = openTable(b.name);
    QList<tenants::TenantFields> rows;
    try {
        for (table.recordset->moveFirst(); !table.recordset->eof(); table.recordset->moveNext())
            rows << tenants::readTenantRow(*table.recordset);
    } catch (const db::DbError &) {
        fail(kNoDatabase, kNoDatabaseText);
    }
    return rows;
}

settings::SettingsValues Tool::storedSettings(const Building &b)
{
    db::OpenedTable table = openTable(db::settingsTableName(b.name));
    try {
        return settings::loadSettings(*table.recordset);
    } catch (const db::DbError &) {
        fail(kNoDatabase, kNoDatabaseText);
    }
}

specialcodes::Codes Tool::storedCodes(const Building &b)
{
    db::OpenedTable table = openTable(db::specialCodesTableName(b.name));
    try {
        return specialcodes::loadCodes(*table.recordset);
    } catch (const db::DbError &) {
        fail(kNoDatabase, kNoDatabaseText);
    }
}

// --------------------------------------------------------------------------
// How each data set is shown and exchanged as CSV

const QStringList kTenantHeader{"ID", "Name", "Unit", "Phone", "Code"};
const QString kEnabled = QStringLiteral("Enabled");
const QString kDisabled = QStringLiteral("Disabled");

// A setting's name in show and CSV: its box name without "txt", and the three switches.
QStringList settingNames()
{
    QStringList names;
    for (const QString &box : settings::boxNames())
        names << box.mid(3);
    return names << QStringLiteral("KeylessCodes") << QStringLiteral("RingThru") << QStringLiteral("EmergencyDialing");
}

QList<QStringList> settingRows(const settings::SettingsValues &v)
{
    QList<QStringList> rows;
    for (const QString &box : settings::boxNames())
        rows << QStringList{box.mid(3), settings::boxText(v, box)};
    const bool switches[] = {v.keylessEnabled, v.ringThruEnabled, v.emergencyEnabled};
    const QStringList names = settingNames();
    for (int i = 0; i < 3; ++i)
        rows << QStringList{names[names.size() - 3 + i], switches[i] ? kEnabled : kDisabled};
    return rows;
}

QList<QStringList> codeRows(const specialcodes::Codes &codes)
{
    QList<QStringList> rows;
    for (int e = 0; e < specialcodes::kCodeCount; ++e)
        rows << QStringList{specialcodes::entries()[e].caption, codes[e]};
    return rows;
}

QStringList shownLines(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row[0] + QStringLiteral(": ") + row[1];
    return lines;
}

QStringList listLines(const QList<tenants::TenantFields> &rows)
{
    QStringList lines;
    for (const tenants::TenantFields &row : rows)
        lines << tenants::TenantListLine(row);
    return lines;
}

// The header's columns by name (any case, blanks around ignored): each wanted
// name to its position, -1 when absent. A column the tool does not know, or
// one given twice, refuses the file: its data would otherwise be dropped unseen.
std::map<QString, int> headerColumns(const cli::CsvRecord &header, const QStringList &known, const QString &file)
{
    std::map<QString, int> columns;
    for (const QString &name : known)
        columns[name] = -1;
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed();
        const auto match = std::find_if(known.begin(), known.end(),
                                        [&](const QString &k) { return k.compare(name, Qt::CaseInsensitive) == 0; });
        if (match == known.end())
            fail(kRefused, QStringLiteral("%1 row 1: unknown column \"%2\" (the columns are %3)")
                               .arg(file, name, known.join(QStringLiteral(", "))));
        if (columns[*match] >= 0)
            fail(kRefused, QStringLiteral("%1 row 1: column \"%2\" is given twice").arg(file, *match));
        columns[*match] = i;
    }
    return columns;
}

// A name/value file (settings, codes): every row's name known and given once.
struct NamedValue {
    QString value;
    int row = 0;
};
std::map<QString, NamedValue> namedValues(const QList<cli::CsvRecord> &records, const QStringList &header,
                                          const QStringList &names, const QString &file)
{
    const std::map<QString, int> columns = headerColumns(records.first(), header, file);
    for (const QString &h : header)
        if (columns.at(h) < 0)
            fail(kRefused, QStringLiteral("%1 row 1: there is no \"%2\" column").arg(file, h));
    std::map<QString, NamedValue> values;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const cli::CsvRecord &rec = records[r];
        if (rec.fields.size() > records.first().fields.size())
            fail(kRefused, QStringLiteral("%1 row %2: more fields than the header has").arg(file).arg(rec.row));
        const QString name = rec.fields.value(columns.at(header[0])).trimmed();
        const auto match = std::find_if(names.begin(), names.end(),
                                        [&](const QString &k) { return k.compare(name, Qt::CaseInsensitive) == 0; });
        if (match == names.end())
            fail(kRefused, QStringLiteral("%1 row %2: unknown %3 \"%4\"").arg(file).arg(rec.row).arg(header[0], name));
        if (values.count(*match))
            fail(kRefused, QStringLiteral("%1 row %2: %3 is given twice").arg(file).arg(rec.row).arg(*match));
        values[*match] = NamedValue{cli::unwrapFormula(rec.fields.value(columns.at(header[1]))), rec.row};
    }
    return values;
}

// The key rule on every character and the length rule, as typing into the box would meet them.
std::optional<QString> fieldRuleRefusal(const ui::FieldRule &rule, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (const std::optional<QString> refused = ui::refusedKey(rule, text[i], text.left(i), i))
            return refused;
    return ui::enforceLength(rule, text).message;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// --------------------------------------------------------------------------
// Commands

void Tool::listBuildings()
{
    QByteArray out = cli::csvLine({"ID", "Name", "Address", "Phone", "Units"});
    for (const Building &b : liveBuildings())
        out += cli::csvLine({b.id, cli::safeForSpreadsheet(b.name), cli::safeForSpreadsheet(b.address), b.phone, b.units});
    writeOut(out);
}

void Tool::addBuilding()
{
    const buildings::BuildingFields fields{buildings::trimBlanks(m_args.words[1]), m_args.value("--address"),
                                           m_args.value("--phone"),   m_args.value("--units"),
                                           m_args.value("--manager"), m_args.value("--mgr-phone")};
    if (const std::optional<buildings::Refusal> refusal = buildings::checkBeforeWrite(fields))
        fail(kRefused, refusal->message);
    db::OpenedTable main = openTable(db::kMainTable);
    buildings::AddResult added;
    try {
        added = buildings::addBuilding(*main.database, *main.recordset, fields);
    } catch (const db::DbError &) {
        fail(kRefused, QStringLiteral("Incorrect data"));
    }
    if (added.outcome == buildings::AddOutcome::Duplicate)
        fail(kRefused, QStringLiteral("Duplicated Name"));
    if (added.outcome == buildings::AddOutcome::Reused)
        say(QStringLiteral("\"%1\" was deleted before and is back, with its settings and special codes")
                .arg(fields.name));
    else
        printLines({added.id});
}

void Tool::deleteBuilding()
{
    const Building b = building(m_args.words[1]);
    db::OpenedTable main = openTable(db::kMainTable);
    try {
        db::Recordset &rows = *main.recordset;
        rows.moveFirst();
        while (!rows.eof() && rows.text(db::MainId) != b.id)
            rows.moveNext();
        buildings::clearBuilding(rows);
    } catch (const db::DbError &) {
        fail(kRefused, QStringLiteral("Incorrect data"));
    }
}

void Tool::show(DataSet set, const Building &b)
{
    switch (set) {
    case DataSet::Settings:
        printLines(shownLines(settingRows(storedSettings(b))));
        break;
    case DataSet::Codes:
        printLines(shownLines(codeRows(storedCodes(b))));
        break;
    case DataSet::Tenants:
        printLines(listLines(storedTenants(b)));
        break;
    }
}

void Tool::exportSet(DataSet set, const Building &b)
{
    QByteArray out;
    switch (set) {
    case DataSet::Settings:
        out = cli::csvLine({"Setting", "Value"});
        for (const QStringList &row : settingRows(storedSettings(b)))
            out += cli::csvLine({row[0], cli::keptAsText(row[1])});
        break;
    case DataSet::Codes:
        out = cli::csvLine({"Entry", "Code"});
        for (const QStringList &row : codeRows(storedCodes(b)))
            out += cli::csvLine({row[0], cli::keptAsText(row[1])});
        break;
    case DataSet::Tenants:
        out = cli::csvLine(kTenantHeader);
        for (const tenants::TenantFields &t : storedTenants(b))
            out += cli::csvLine({t.id, cli::safeForSpreadsheet(t.name), cli::safeForSpreadsheet(t.unit),
                                 cli::keptAsText(t.phone), cli::keptAsText(t.code)});
        break;
    }
    if (m_args.has("-o"))
        // The byte-order mark tells a spreadsheet the file is UTF-8.
        saveFile(m_args.value("-o"), QByteArray("\xEF\xBB\xBF") + out);
    else
        writeOut(out);
}

void Tool::importSet(DataSet set, const Building &b, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        fail(kUsage, QStringLiteral("%1 could not be read").arg(file));
    // 250 tenants fit in far less; anything this large is not one of our files.
    constexpr qint64 kLargestFile = 16 * 1024 * 1024;
    if (in.size() > kLargestFile)
        fail(kRefused, QStringLiteral("%1 is too large for a building's data").arg(file));
    const cli::CsvTable table = cli::parseCsv(in.read(kLargestFile));
    if (!table.error.isEmpty())
        fail(kRefused, file + QStringLiteral(": ") + table.error);
    if (table.records.isEmpty())
        fail(kRefused, QStringLiteral("%1: there is no header row").arg(file));
    auto refuse = [&file](int row, const QString &field, const QString &message) {
        fail(kRefused, QStringLiteral("%1 row %2, %3: %4").arg(file).arg(row).arg(field, message));
    };

    if (set == DataSet::Settings) {
        const QStringList names = settingNames();
        const auto given = namedValues(table.records, {"Setting", "Value"}, names, file);
        settings::SettingsValues values = storedSettings(b);
        const QStringList boxes = settings::boxNames();
        std::map<QString, int> rowOfBox;
        for (const auto &[name, nv] : given) {
            const int index = int(names.indexOf(name));
            if (index < boxes.size()) {
                const QString &box = boxes[index];
                const QString text = nv.value.trimmed();
                // "(none)" is what the PBX box shows for no PBX; it never met the key rule.
                if (!(box == settings::kPbxNumberBox && text == settings::kNoPbx))
                    if (const auto refused = fieldRuleRefusal(settings::boxRule(box), text))
                        refuse(nv.row, name, *refused);
                settings::boxText(values, box) = text;
                rowOfBox[box] = nv.row;
            } else {
                const QString text = nv.value.trimmed();
                if (text.compare(kEnabled, Qt::CaseInsensitive) != 0 && text.compare(kDisabled, Qt::CaseInsensitive) != 0)
                    refuse(nv.row, name, QStringLiteral("must be Enabled or Disabled"));
                const bool on = text.compare(kEnabled, Qt::CaseInsensitive) == 0;
                (index == boxes.size() ? values.keylessEnabled
                 : index == boxes.size() + 1 ? values.ringThruEnabled
                                             : values.emergencyEnabled) = on;
            }
        }
        const settings::Validation checked = settings::validate(values);
        if (checked.failure) {
            const QString name = checked.failure->box.mid(3);
            const auto row = rowOfBox.find(checked.failure->box);
            if (row == rowOfBox.end())
                fail(kRefused, QStringLiteral("%1, %2 (as stored): %3").arg(file, name, checked.failure->message));
            refuse(row->second, name, checked.failure->message);
        }
        db::OpenedTable stored = openTable(db::settingsTableName(b.name));
        try {
            settings::storeSettings(*stored.database, *stored.recordset, checked.values);
        } catch (const db::DbError &) {
            fail(kRefused, QStringLiteral("There was an error in transferring your data"));
        }
        return;
    }

    if (set == DataSet::Codes) {
        QStringList names;
        for (const specialcodes::Entry &e : specialcodes::entries())
            names << e.caption;
        const auto given = namedValues(table.records, {"Entry", "Code"}, names, file);
        specialcodes::Codes codes = storedCodes(b);
        std::map<int, int> rowOfEntry;
        for (const auto &[name, nv] : given) {
            const int entry = int(names.indexOf(name));
            const QString text = nv.value.trimmed();
            if (const auto refused = fieldRuleRefusal(specialcodes::fieldRule(entry), text))
                refuse(nv.row, name, *refused);
            codes[entry] = text;
            rowOfEntry[entry] = nv.row;
        }
        if (const std::optional<specialcodes::Refusal> refusal = specialcodes::checkCodes(codes)) {
            const QString name = names[refusal->entry];
            const auto row = rowOfEntry.find(refusal->entry);
            if (row == rowOfEntry.end())
                fail(kRefused, QStringLiteral("%1, %2 (as stored): %3").arg(file, name, refusal->message));
            refuse(row->second, name, refusal->message);
        }
        db::OpenedTable stored = openTable(db::specialCodesTableName(b.name));
        try {
            specialcodes::storeCodes(*stored.database, *stored.recordset, codes);
        } catch (const db::DbError &) {
            fail(kRefused, QStringLiteral("There was an error in transferring your data"));
        }
        return;
    }

    // Tenants: every row is an Apply, checked before anything is written.
    const cli::CsvRecord &header = table.records.first();
    const std::map<QString, int> columns = headerColumns(header, kTenantHeader, file);
    for (const char *required : {"Name", "Unit"})
        if (columns.at(required) < 0)
            fail(kRefused, QStringLiteral("%1 row 1: there is no \"%2\" column").arg(file, required));
    const bool numbered = columns.at("ID") >= 0;

    struct Checked {
        tenants::TenantFields fields;
        int row;
    };
    std::map<int, Checked> byLocation;
    for (qsizetype r = 1; r < table.records.size(); ++r) {
        const cli::CsvRecord &rec = table.records[r];
        if (rec.fields.size() > header.fields.size())
            fail(kRefused, QStringLiteral("%1 row %2: more fields than the header has").arg(file).arg(rec.row));
        auto cell = [&](const char *name) {
            const int column = columns.at(name);
            return column < 0 ? QString() : rec.fields.value(column);
        };
        int location = int(r);
        if (numbered) {
            const QString id = cell("ID").trimmed();
            bool ok = !id.isEmpty();
            for (const QChar c : id)
                ok = ok && c.isDigit() && c.unicode() < 128;
            location = ok ? id.toInt(&ok) : 0;
            if (!ok || location < 1)
                refuse(rec.row, QStringLiteral("ID"), QStringLiteral("a location number from 1 is needed"));
        }
        if (location > tenants::kMaxTenants)
            refuse(rec.row, QStringLiteral("ID"), tenants::newLocation(tenants::kMaxTenants).refusal.value());
        if (const auto twice = byLocation.find(location); twice != byLocation.end())
            refuse(rec.row, QStringLiteral("ID"),
                   QStringLiteral("location %1 is already on row %2").arg(location).arg(twice->second.row));

        const tenants::TenantFields typed{QString::number(location), cli::unwrapFormula(cell("Name")),
                                          cli::unwrapFormula(cell("Unit")),
                                          cli::unwrapFormula(cell("Phone")), cli::unwrapFormula(cell("Code"))};
        const QStringList texts{typed.name, typed.unit, typed.phone, typed.code};
        for (int f = 0; f < texts.size(); ++f)
            if (hasControlCharacter(texts[f]))
                refuse(rec.row, kTenantHeader[f + 1], QStringLiteral("a line break or control character"));
        // Nobody is asked whether to delete a tenant: a row with nothing in it is refused instead.
        const tenants::ApplyCheck check = tenants::checkApply(typed, [](const QString &) { return false; }, QString());
        if (check.refusal)
            refuse(rec.row, kTenantHeader[int(check.refusal->focus) + 1], check.refusal->message);
        const tenants::TenantFields &f = check.boxes;
        if (const auto m = fieldRuleRefusal(tenants::nameRule(), f.name))
            refuse(rec.row, QStringLiteral("Name"), *m);
        if (const auto m = fieldRuleRefusal(tenants::unitRule(), f.unit))
            refuse(rec.row, QStringLiteral("Unit"), *m);
        for (const ui::FieldRule &rule : tenants::phoneRules([id = f.id] { return id; }))
            if (const auto m = ui::enforceLength(rule, f.phone).message)
                refuse(rec.row, QStringLiteral("Phone"), *m);
        byLocation[location] = Checked{f, rec.row};
    }
    if (byLocation.empty())
        fail(kRefused, QStringLiteral("%1: there are no tenant rows").arg(file));

    db::OpenedTable stored = openTable(b.name);
    db::Recordset &rows = *stored.recordset;
    try {
        if (rows.columnCount() < tenants::TenantColumns)
            fail(kNoDatabase, kNoDatabaseText);
        std::set<int> present;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            present.insert(int(app::valueOf(tenants::readTenantRow(rows).id)));
        qint16 count = qint16(rows.rowCount());
        // Locations are dense from 1: the file may add only the numbers right after the list's last.
        for (const auto &[location, checked] : byLocation)
            if (!present.count(location) && location != count + 1)
                refuse(checked.row, QStringLiteral("ID"),
                       QStringLiteral("location %1 would leave a gap: the list has %2 locations").arg(location).arg(count));
            else if (!present.count(location))
                ++count;
        count = qint16(rows.rowCount());

        db::Transaction transaction(*stored.database);
        for (const auto &[location, checked] : byLocation) {
            const bool isNew = !present.count(location);
            tenants::TenantFields fields = checked.fields;
            if (!isNew && tenants::moveToLocation(rows, fields.id))
                fields.id = tenants::readTenantRow(rows).id; // the row's own spelling of its number
            const tenants::StoreResult result = tenants::storeTenant(rows, fields, isNew, count);
            if (result.outcome == tenants::StoreOutcome::Missing || result.outcome == tenants::StoreOutcome::Taken)
                refuse(checked.row, QStringLiteral("ID"),
                       QStringLiteral("location %1 could not be stored").arg(location));
            if (isNew)
                ++count;
        }
        transaction.commit();
    } catch (const db::DbError &) {
        fail(kRefused, QStringLiteral("The tenant could not be stored in the database"));
    }
}

// --------------------------------------------------------------------------
// The line

void Tool::connect()
{
    const std::optional<QString> dial = m_args.has("--modem") ? std::optional(m_args.value("--modem")) : std::nullopt;
    if (dial && comm::dialString(*dial).isEmpty())
        fail(kUsage, QStringLiteral("--modem needs a number to dial"));
    std::optional<comm::NetworkAddress> network;
    if (m_args.has("--network")) {
        network = comm::parseHostPort(m_args.value("--network"));
        if (!network || dial)
            fail(kUsage, dial ? QStringLiteral("--network does not go with --modem")
                              : QStringLiteral("--network takes HOST:PORT, the port from 1 to 65535"));
        network->rfc2217 = m_args.has("--rfc2217");
    } else if (m_args.has("--rfc2217")) {
        fail(kUsage, QStringLiteral("--rfc2217 goes with --network HOST:PORT"));
    }
    comm::ConnectOutcome outcome = comm::ConnectOutcome::NotFound;
    try {
        outcome = network ? comm::connectController(m_line, *network) : comm::connectController(m_line, m_port, dial);
    } catch (const comm::LinkError &) {
        m_line.Close();
        fail(kNoController, kNotResponding);
    }
    if (outcome != comm::ConnectOutcome::Connected)
        fail(kNoController, network ? QStringLiteral("Tarvix not found at %1").arg(comm::describe(*network))
                                    : QStringLiteral("Tarvix not found on Comm %1").arg(m_port));
}

// "BY", then the end-of-session delay for the controller to hang up, then the port closed.
void Tool::endSession()
{
    if (!m_line.IsOpen())
        return;
    try {
        comm::endSession(m_line);
        QEventLoop loop;
        QTimer::singleShot(comm::kEndOfSessionDelay, &loop, &QEventLoop::quit);
        loop.exec();
    } catch (const comm::LinkError &) {
        // The line is gone already: there is nobody left to hang up.
    }
    m_line.Close();
}

settings::SettingsValues Tool::readSettings()
{
    settings::SettingsValues values;
    settings::readBlock1(m_line, values);
    settings::readBlock2(m_line, values);
    // The boxes' length rules cut what an odd controller sends, as the screen shows it.
    for (const QString &box : settings::boxNames()) {
        const ui::LengthVerdict verdict = ui::enforceLength(settings::boxRule(box), settings::boxText(values, box));
        if (verdict.message)
            say(*verdict.message);
        settings::boxText(values, box) = verdict.text;
    }
    return values;
}

specialcodes::Codes Tool::readCodes() { return specialcodes::readCodes(m_line); }

QStringList Tool::readTenants(const Building &b)
{
    const int records = tenants::recordsToRead(buildings::unitCountOf(b.units));
    QStringList lines;
    tenants::readTenantRecords(m_line, records, lines,
                               progressLine(QStringLiteral("Reading the tenant list from the Tarvix..."), records));
    return lines;
}

void Tool::writeSet(DataSet set, const Building &b)
{
    // Everything is checked before the line is touched, as Write checks before it sends.
    settings::Validation checkedSettings;
    specialcodes::Codes codes;
    QStringList lines;
    switch (set) {
    case DataSet::Settings:
        checkedSettings = settings::validate(storedSettings(b));
        if (checkedSettings.failure)
            fail(kRefused, checkedSettings.failure->box.mid(3) + QStringLiteral(": ") + checkedSettings.failure->message);
        break;
    case DataSet::Codes:
        codes = storedCodes(b);
        if (const std::optional<specialcodes::Refusal> refusal = specialcodes::checkCodes(codes))
            fail(kRefused, specialcodes::entries()[refusal->entry].caption + QStringLiteral(": ") + refusal->message);
        break;
    case DataSet::Tenants: {
        const QList<tenants::TenantFields> rows = storedTenants(b);
        // As on the list screen: while its first row is the hint row the list has not been started.
        if (rows.isEmpty() || tenants::isHintUnit(rows.first().unit))
            fail(kRefused, QStringLiteral("The tenant list of \"%1\" has not been started").arg(b.name));
        lines = listLines(rows);
        break;
    }
    }

    connect();
    bool verified = false;
    try {
        switch (set) {
        case DataSet::Settings:
            verified = settings::sendSettings(m_line, checkedSettings.values);
            if (verified) {
                // Stored once the controller holds them, with the paddings Write made.
                db::OpenedTable stored = openTable(db::settingsTableName(b.name));
                settings::storeSettings(*stored.database, *stored.recordset, checkedSettings.values);
            }
            break;
        case DataSet::Codes:
            verified = specialcodes::sendCodes(m_line, codes);
            break;
        case DataSet::Tenants: {
            const int records = std::min<qsizetype>(lines.size(), std::numeric_limits<qint16>::max());
            verified = tenants::writeTenantRecords(
                           m_line, lines, records,
                           progressLine(QStringLiteral("Writing the tenant list to the Tarvix..."), records)) ==
                       tenants::WriteOutcome::Verified;
            break;
        }
        }
    } catch (const comm::LinkError &) {
        m_line.Close();
        fail(kNoController, kNotResponding);
    } catch (const db::DbError &) {
        endSession();
        fail(kRefused, QStringLiteral("There was an error in transferring your data"));
    }
    endSession();
    if (!verified)
        fail(kRefused, kNotVerified);
    say(kTransferred);
}

void Tool::readSet(DataSet set, const Building &b)
{
    connect();
    QStringList lines;
    try {
        switch (set) {
        case DataSet::Settings:
            lines = shownLines(settingRows(readSettings()));
            break;
        case DataSet::Codes:
            lines = shownLines(codeRows(readCodes()));
            break;
        case DataSet::Tenants:
            lines = readTenants(b);
            break;
        }
    } catch (const comm::LinkError &) {
        m_line.Close();
        fail(kNoController, kNotResponding);
    }
    endSession();
    printLines(lines);
}

void Tool::report(DataSet set, const Building &b)
{
    const QString from = m_args.has("--from") ? m_args.value("--from") : QStringLiteral("database");
    if (from != QLatin1String("database") && from != QLatin1String("controller"))
        fail(kUsage, QStringLiteral("--from takes database or controller"));
    if (!m_args.has("-o"))
        fail(kUsage, QStringLiteral("report needs -o FILE"));
    const bool fromDatabase = from == QLatin1String("database");

    settings::SettingsValues values;
    specialcodes::Codes codes;
    QStringList lines;
    if (fromDatabase) {
        switch (set) {
        case DataSet::Settings:
            values = storedSettings(b);
            break;
        case DataSet::Codes:
            codes = storedCodes(b);
            break;
        case DataSet::Tenants:
            lines = listLines(storedTenants(b));
            break;
        }
    } else {
        openTable(db::kMainTable); // a database that is no use fails before the line is touched
        connect();
        try {
            switch (set) {
            case DataSet::Settings:
                values = readSettings();
                break;
            case DataSet::Codes:
                codes = readCodes();
                break;
            case DataSet::Tenants:
                lines = readTenants(b);
                break;
            }
        } catch (const comm::LinkError &) {
            m_line.Close();
            fail(kNoController, kNotResponding);
        }
        endSession();
    }

    const QDate today = QDate::currentDate();
    reports::Report r;
    switch (set) {
    case DataSet::Settings:
        r = settings::settingsReport(b.name, values, fromDatabase, today);
        break;
    case DataSet::Codes:
        r = specialcodes::specialCodesReport(b.name, codes, fromDatabase, today);
        break;
    case DataSet::Tenants:
        r = tenants::tenantListReport(b.name, fromDatabase, lines, today);
        break;
    }
    saveFile(m_args.value("-o"), reports::fileBytes(r.fileLines));
}

int Tool::run()
{
    const QString command = m_args.words.value(0);
    if (command == QLatin1String("buildings")) {
        allowOnly(m_args, {});
        expectWords(m_args, 1);
        listBuildings();
    } else if (command == QLatin1String("add-building")) {
        allowOnly(m_args, {"--address", "--phone", "--units", "--manager", "--mgr-phone"});
        expectWords(m_args, 2);
        addBuilding();
    } else if (command == QLatin1String("delete-building")) {
        allowOnly(m_args, {});
        expectWords(m_args, 2);
        deleteBuilding();
    } else if (command == QLatin1String("show") || command == QLatin1String("export") ||
               command == QLatin1String("write") || command == QLatin1String("read") ||
               command == QLatin1String("report")) {
        allowOnly(m_args, command == QLatin1String("export")   ? QSet<QString>{"-o"}
                          : command == QLatin1String("report") ? QSet<QString>{"-o", "--from"}
                          : command == QLatin1String("show")   ? QSet<QString>{}
                                                               : QSet<QString>{"--modem", "--network", "--rfc2217"});
        expectWords(m_args, 3);
        const DataSet set = dataSetOf(m_args.words[1]);
        if (command == QLatin1String("report") && !m_args.has("-o"))
            fail(kUsage, QStringLiteral("report needs -o FILE"));
        const Building b = building(m_args.words[2]);
        if (command == QLatin1String("show"))
            show(set, b);
        else if (command == QLatin1String("export"))
            exportSet(set, b);
        else if (command == QLatin1String("write"))
            writeSet(set, b);
        else if (command == QLatin1String("read"))
            readSet(set, b);
        else
            report(set, b);
    } else if (command == QLatin1String("import")) {
        allowOnly(m_args, {});
        expectWords(m_args, 4);
        const DataSet set = dataSetOf(m_args.words[1]);
        importSet(set, building(m_args.words[2]), m_args.words[3]);
    } else if (command.isEmpty()) {
        fail(kUsage, kUsageText);
    } else {
        fail(kUsage, QStringLiteral("unknown command \"%1\"\n").arg(command) + kUsageText);
    }
    return kDone;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix Remote Programmer"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvix"));
    cli::CliSeam seam;
    ui::setSeam(&seam);

    int status = kDone;
    try {
        const Arguments args = parseArguments(QCoreApplication::arguments());
        if (args.help) {
            writeOut(kUsageText.toUtf8());
            return kDone;
        }
        Tool tool(args, QCoreApplication::applicationDirPath());
        status = tool.run();
    } catch (const Failure &failure) {
        say(failure.message);
        status = failure.status;
    }
    // Database connections go before Qt's own statics do.
    app::resetSession();
    db::Database::closeAll();
    return status;
}
