/*
 * Brings one data set in from a CSV file, checked whole before anything is stored. importCsv reads
 * and parses the file, then takes one of three paths by data set. Settings and codes go through
 * namedValues, which maps each known name to its value and spreadsheet row; each value then meets
 * its box's field rule and the whole set meets the store's own check. Tenant rows are mapped
 * through headerColumns, checked one by one, keyed by location number, tested against the stored
 * list for gaps and written in a single transaction. A refusal names the file and, where one row
 * is to blame, that row and its field.
 */
#include "cli/csvimport.h"

#include "app/numericreading.h"
#include "cli/csv.h"
#include "cli/status.h"
#include "db/buildingtables.h"
#include "settings/settingsstore.h"
#include "specialcodes/specialcodesstore.h"
#include "tenants/tenantrules.h"
#include "tenants/tenantstore.h"
#include "ui/fieldrule.h"

#include <QFile>

#include <map>
#include <set>

namespace cli {

namespace {

// The header's columns by name (any case, blanks around ignored): each wanted
// name to its position, -1 when absent. A column the tool does not know, or
// one given twice, refuses the file: its data would otherwise be dropped unseen.
std::map<QString, int> headerColumns(const CsvRecord &header, const QStringList &known, const QString &file)
{
    // Starting every wanted name at -1 lets callers test for a missing column with < 0.
    std::map<QString, int> columns;
    for (const QString &name : known)
        columns[name] = -1;
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].trimmed();
        // The match ignores case, but the map key is the known spelling, so a file column named
        // "unit" is looked up as "Unit".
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
// header holds the name column's title and then the value column's. records must hold at least the
// file's header row, which importCsv ensures before calling.
std::map<QString, NamedValue> namedValues(const QList<CsvRecord> &records, const QStringList &header,
                                          const QStringList &names, const QString &file)
{
    const std::map<QString, int> columns = headerColumns(records.first(), header, file);
    for (const QString &h : header)
        if (columns.at(h) < 0)
            fail(kRefused, QStringLiteral("%1 row 1: there is no \"%2\" column").arg(file, h));
    std::map<QString, NamedValue> values;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const CsvRecord &rec = records[r];
        // A record with fewer fields is allowed: value() gives an empty string for a column the
        // record lacks.
        if (rec.fields.size() > records.first().fields.size())
            fail(kRefused, QStringLiteral("%1 row %2: more fields than the header has").arg(file).arg(rec.row));
        const QString name = rec.fields.value(columns.at(header[0])).trimmed();
        const auto match = std::find_if(names.begin(), names.end(),
                                        [&](const QString &k) { return k.compare(name, Qt::CaseInsensitive) == 0; });
        if (match == names.end())
            fail(kRefused, QStringLiteral("%1 row %2: unknown %3 \"%4\"").arg(file).arg(rec.row).arg(header[0], name));
        if (values.count(*match))
            fail(kRefused, QStringLiteral("%1 row %2: %3 is given twice").arg(file).arg(rec.row).arg(*match));
        // The value is unwrapped, so ="0123" written by export comes back as 0123. It is stored
        // under the known spelling of the name.
        values[*match] = NamedValue{unwrapFormula(rec.fields.value(columns.at(header[1]))), rec.row};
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

// Used on tenant fields, so a tab or line break inside a quoted CSV field is refused.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

void importCsv(Context &context, DataSet set, const Building &b, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        fail(kUsage, QStringLiteral("%1 could not be read").arg(file));
    // 250 tenants fit in far less; anything this large is not one of our files.
    constexpr qint64 kLargestFile = 16 * 1024 * 1024;
    if (in.size() > kLargestFile)
        fail(kRefused, QStringLiteral("%1 is too large for a building's data").arg(file));
    const CsvTable table = parseCsv(in.read(kLargestFile));
    if (!table.error.isEmpty())
        fail(kRefused, file + QStringLiteral(": ") + table.error);
    // parseCsv drops blank rows, so a file of only blank lines also lands here.
    if (table.records.isEmpty())
        fail(kRefused, QStringLiteral("%1: there is no header row").arg(file));
    // Gives messages such as "x.csv row 4, Name: …", using the spreadsheet row.
    auto refuse = [&file](int row, const QString &field, const QString &message) {
        fail(kRefused, QStringLiteral("%1 row %2, %3: %4").arg(file).arg(row).arg(field, message));
    };

    if (set == DataSet::Settings) {
        // The first boxes.size() names line up with the boxes. With N boxes, index N is the
        // keyless switch, N+1 ring-thru, and any later index emergency.
        const QStringList names = settingNames();
        const auto given = namedValues(table.records, {"Setting", "Value"}, names, file);
        // Starting from the stored values lets a file give only some settings; the others keep
        // what the database holds.
        settings::SettingsValues values = context.storedSettings(b);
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
                // Remembers which file row set each box, so that a failure found across fields can
                // be blamed on that row.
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
            // The reported name is the box name without its first three characters.
            const QString name = checked.failure->box.mid(3);
            const auto row = rowOfBox.find(checked.failure->box);
            // A failing box that the file did not give is reported as stored, with no row.
            if (row == rowOfBox.end())
                fail(kRefused, QStringLiteral("%1, %2 (as stored): %3").arg(file, name, checked.failure->message));
            refuse(row->second, name, checked.failure->message);
        }
        db::OpenedTable stored = context.openTable(db::settingsTableName(b.name));
        // ReadOnly is caught first, so a read-only database gets its own message rather than the
        // general transfer error.
        try {
            settings::storeSettings(*stored.database, *stored.recordset, checked.values);
        } catch (const db::ReadOnly &) {
            fail(kRefused, db::kReadOnlyText);
        } catch (const db::DbError &error) {
            failWithCause(QStringLiteral("There was an error in transferring your data"), error);
        }
        return;
    }

    if (set == DataSet::Codes) {
        QStringList names;
        for (const specialcodes::Entry &e : specialcodes::entries())
            names << e.caption;
        // An entry's index is its position in entries(), which is the order names was built in.
        const auto given = namedValues(table.records, {"Entry", "Code"}, names, file);
        specialcodes::Codes codes = context.storedCodes(b);
        std::map<int, int> rowOfEntry;
        for (const auto &[name, nv] : given) {
            const int entry = int(names.indexOf(name));
            const QString text = nv.value.trimmed();
            if (const auto refused = fieldRuleRefusal(specialcodes::fieldRule(entry), text))
                refuse(nv.row, name, *refused);
            codes[entry] = text;
            rowOfEntry[entry] = nv.row;
        }
        // checkCodes judges all the codes together, stored ones included, after each has passed
        // its own rule.
        if (const std::optional<specialcodes::Refusal> refusal = specialcodes::checkCodes(codes)) {
            const QString name = names[refusal->entry];
            const auto row = rowOfEntry.find(refusal->entry);
            if (row == rowOfEntry.end())
                fail(kRefused, QStringLiteral("%1, %2 (as stored): %3").arg(file, name, refusal->message));
            refuse(row->second, name, refusal->message);
        }
        db::OpenedTable stored = context.openTable(db::specialCodesTableName(b.name));
        try {
            specialcodes::storeCodes(*stored.database, *stored.recordset, codes);
        } catch (const db::ReadOnly &) {
            fail(kRefused, db::kReadOnlyText);
        } catch (const db::DbError &error) {
            failWithCause(QStringLiteral("There was an error in transferring your data"), error);
        }
        return;
    }

    // Tenants: every row is an Apply, checked before anything is written.
    const CsvRecord &header = table.records.first();
    // Name and Unit are required. ID, Phone and Code may be absent, and cell then gives an empty
    // string for them.
    const std::map<QString, int> columns = headerColumns(header, kTenantHeader, file);
    for (const char *required : {"Name", "Unit"})
        if (columns.at(required) < 0)
            fail(kRefused, QStringLiteral("%1 row 1: there is no \"%2\" column").arg(file, required));
    // Without an ID column a record's location is its position among kept records, so a header, a
    // blank line and two tenants give locations 1 and 2 even though they sit on rows 3 and 4.
    const bool numbered = columns.at("ID") >= 0;

    struct Checked {
        tenants::TenantFields fields;
        int row;
    };
    std::map<int, Checked> byLocation;
    for (qsizetype r = 1; r < table.records.size(); ++r) {
        const CsvRecord &rec = table.records[r];
        if (rec.fields.size() > header.fields.size())
            fail(kRefused, QStringLiteral("%1 row %2: more fields than the header has").arg(file).arg(rec.row));
        auto cell = [&](const char *name) {
            const int column = columns.at(name);
            return column < 0 ? QString() : rec.fields.value(column);
        };
        int location = int(r);
        if (numbered) {
            const QString id = cell("ID").trimmed();
            // Only ASCII digits pass, so "3a" and "+3" are refused. A number too large for toInt,
            // such as 99999999999, sets ok to false and is refused too.
            bool ok = !id.isEmpty();
            for (const QChar c : id)
                ok = ok && c.isDigit() && c.unicode() < 128;
            location = ok ? id.toInt(&ok) : 0;
            if (!ok || location < 1)
                refuse(rec.row, QStringLiteral("ID"), QStringLiteral("a location number from 1 is needed"));
        }
        // This limit also applies to files without an ID column, where the location is the
        // record's position.
        if (location > tenants::kMaxTenants)
            refuse(rec.row, QStringLiteral("ID"), tenants::newLocation(tenants::kMaxTenants).refusal.value());
        if (const auto twice = byLocation.find(location); twice != byLocation.end())
            refuse(rec.row, QStringLiteral("ID"),
                   QStringLiteral("location %1 is already on row %2").arg(location).arg(twice->second.row));

        // The id is rebuilt from the parsed number, so an ID of "007" is checked as "7".
        const tenants::TenantFields typed{QString::number(location), unwrapFormula(cell("Name")),
                                          unwrapFormula(cell("Unit")),
                                          unwrapFormula(cell("Phone")), unwrapFormula(cell("Code"))};
        const QStringList texts{typed.name, typed.unit, typed.phone, typed.code};
        // texts follow kTenantHeader from its second column, hence the f + 1 when naming the
        // column.
        for (int f = 0; f < texts.size(); ++f)
            if (hasControlCharacter(texts[f]))
                refuse(rec.row, kTenantHeader[f + 1], QStringLiteral("a line break or control character"));
        // Nobody is asked whether to delete a tenant: a row with nothing in it is refused instead.
        const tenants::ApplyCheck check = tenants::checkApply(typed, [](const QString &) { return false; }, QString());
        // focus + 1 turns the refused box into its column name, for the same reason.
        if (check.refusal)
            refuse(rec.row, kTenantHeader[int(check.refusal->focus) + 1], check.refusal->message);
        // From here on the checks and the store use check.boxes, not typed.
        const tenants::TenantFields &f = check.boxes;
        if (const auto m = fieldRuleRefusal(tenants::nameRule(), f.name))
            refuse(rec.row, QStringLiteral("Name"), *m);
        if (const auto m = fieldRuleRefusal(tenants::unitRule(), f.unit))
            refuse(rec.row, QStringLiteral("Unit"), *m);
        // The phone rules are built for this tenant's id. Only their length limit is applied; the
        // key rules are not.
        for (const ui::FieldRule &rule : tenants::phoneRules([id = f.id] { return id; }))
            if (const auto m = ui::enforceLength(rule, f.phone).message)
                refuse(rec.row, QStringLiteral("Phone"), *m);
        // Keying by location means later loops go through locations in ascending order, which the
        // gap check depends on.
        byLocation[location] = Checked{f, rec.row};
    }
    // A header with no tenant rows is refused.
    if (byLocation.empty())
        fail(kRefused, QStringLiteral("%1: there are no tenant rows").arg(file));

    db::OpenedTable stored = context.openTable(b.name);
    db::Recordset &rows = *stored.recordset;
    try {
        // A table with fewer columns than a tenant row needs is reported as no database.
        if (rows.columnCount() < tenants::TenantColumns)
            fail(kNoDatabase, kNoDatabaseText);
        std::set<int> present;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            present.insert(int(app::valueOf(tenants::readTenantRow(rows).id)));
        // Example: the list has 3 locations and the file gives 2, 4 and 5. Location 2 is an
        // update, 4 equals count + 1 and moves count to 4, then 5 passes too. A file giving only 5
        // is refused, and nothing has been written yet.
        qint16 count = qint16(rows.rowCount());
        // Locations are dense from 1: the file may add only the numbers right after the list's last.
        for (const auto &[location, checked] : byLocation)
            if (!present.count(location) && location != count + 1)
                refuse(checked.row, QStringLiteral("ID"),
                       QStringLiteral("location %1 would leave a gap: the list has %2 locations").arg(location).arg(count));
            else if (!present.count(location))
                ++count;
        // The check loop advanced count, so it is reset to the stored row count before writing.
        count = qint16(rows.rowCount());

        // All writes go in one transaction, committed only after every row has been stored.
        db::Transaction transaction(*stored.database);
        for (const auto &[location, checked] : byLocation) {
            const bool isNew = !present.count(location);
            tenants::TenantFields fields = checked.fields;
            // For an existing location the row's stored id replaces the rebuilt number. If
            // moveToLocation fails, the number text is kept.
            if (!isNew && tenants::moveToLocation(rows, fields.id))
                fields.id = tenants::readTenantRow(rows).id; // the row's own spelling of its number
            // count is the list's current size, advanced after each new row so that the next new
            // location follows on.
            const tenants::StoreResult result = tenants::storeTenant(rows, fields, isNew, count);
            if (result.outcome == tenants::StoreOutcome::Missing || result.outcome == tenants::StoreOutcome::Taken)
                refuse(checked.row, QStringLiteral("ID"),
                       QStringLiteral("location %1 could not be stored").arg(location));
            if (isNew)
                ++count;
        }
        transaction.commit();
    } catch (const db::ReadOnly &) {
        fail(kRefused, db::kReadOnlyText);
    } catch (const db::DbError &error) {
        failWithCause(QStringLiteral("The tenant could not be stored in the database"), error);
    }
}

} // namespace cli
