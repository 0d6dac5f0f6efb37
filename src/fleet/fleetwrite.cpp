/*
 * Turns a choice of data set, changes-only flag and optional single value into a checked write job
 * per building. Fields are found by screen caption or by box name minus its first three
 * characters. refusedChoice rejects a choice before any building is read. planWrite then applies
 * the choice to one building's stored values and checks them. It yields a WriteJob with a line of
 * what is sent, or a refusal.
 */
#include "fleet/fleetwrite.h"

#include "history/historyentry.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenanttransfer.h"

namespace fleet {

namespace {

const QString kOneValueSets = QStringLiteral("One value can be set in the settings or the special codes only");

// Walks every entry point and its codes to give each relay time and facility box its numbered
// caption; a box matching no caption gets its name minus the first three characters.
QString boxCaption(const QString &box)
{
    for (int e = 1; e <= settings::kEntryPoints; ++e) {
        if (box == settings::relayTimeBox(e))
            return QStringLiteral("Entry Point %1 Relay Time").arg(e);
        for (int c = 1; c <= settings::kCodesPerEntryPoint; ++c)
            if (box == settings::facilityBox(e, c))
                return QStringLiteral("Entry Point %1 Facility Code %2").arg(e).arg(c);
    }
    if (box == settings::kRelayCodeBox)
        return QStringLiteral("Relay Activation Code");
    if (box == settings::kPbxNumberBox)
        return QStringLiteral("PBX Number");
    if (box == settings::kMaxCallTimeBox)
        return QStringLiteral("Maximum Call Time");
    if (box == settings::kSecurityCodeBox)
        return QStringLiteral("Security Code");
    return box.mid(3);
}

// Same order as fieldNames, so an index from either list names the same field.
QStringList shortNames(const QString &dataSet)
{
    QStringList names;
    if (dataSet == history::kSettings)
        for (const QString &box : settings::boxNames())
            names << box.mid(3);
    else if (dataSet == history::kCodes)
        for (const specialcodes::Entry &entry : specialcodes::entries())
            names << entry.box.mid(3);
    return names;
}

ui::FieldRule ruleOf(const WriteChoice &choice)
{
    // For settings the index goes through boxNames; for codes it is the entry index itself. The
    // range is checked before this is called.
    return choice.dataSet == history::kSettings ? settings::boxRule(settings::boxNames()[choice.field])
                                                : specialcodes::fieldRule(choice.field);
}

// Makes a value set to empty visible in the confirmation line.
QString valueText(const QString &value) { return value.isEmpty() ? QStringLiteral("(empty)") : value; }

} // namespace

QStringList fieldNames(const QString &dataSet)
{
    QStringList names;
    if (dataSet == history::kSettings)
        for (const QString &box : settings::boxNames())
            names << boxCaption(box);
    else if (dataSet == history::kCodes)
        for (const specialcodes::Entry &entry : specialcodes::entries())
            names << entry.caption;
    return names;
}

int fieldIndex(const QString &dataSet, const QString &name)
{
    const QString wanted = name.trimmed();
    // Captions are tried before short names, so a caption match wins.
    for (const QStringList &names : {fieldNames(dataSet), shortNames(dataSet)})
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

QString refusedChoice(const WriteChoice &choice)
{
    if (choice.dataSet != history::kSettings && choice.dataSet != history::kCodes &&
        choice.dataSet != history::kTenants)
        return QStringLiteral("Choose the settings, the special codes or the tenant list");
    // Changes only with settings or codes is refused even with no field. A value for the tenant
    // list or with changes only is refused once a field is chosen.
    if (choice.changesOnly && choice.dataSet != history::kTenants)
        return kChangesOnlyTenants;
    if (choice.field < 0)
        return {};
    if (choice.dataSet == history::kTenants || choice.changesOnly)
        return kOneValueSets;
    const QStringList names = fieldNames(choice.dataSet);
    if (choice.field >= names.size())
        return QStringLiteral("There is no such field");
    // The very rules the field's own box applies to each key typed and to its length.
    if (choice.dataSet == history::kSettings && settings::boxNames()[choice.field] == settings::kPbxNumberBox &&
        choice.value == settings::kNoPbx)
        return {};
    const ui::FieldRule rule = ruleOf(choice);
    // Each character is checked with the text before it and its position, as if typed into the
    // box. The first refused key gives the message, after the field's caption.
    for (qsizetype i = 0; i < choice.value.size(); ++i)
        if (const std::optional<QString> refused = ui::refusedKey(rule, choice.value[i], choice.value.left(i), i))
            return names[choice.field] + QStringLiteral(": ") + *refused;
    if (const std::optional<QString> tooLong = ui::enforceLength(rule, choice.value).message)
        return names[choice.field] + QStringLiteral(": ") + *tooLong;
    return {};
}

PlannedWrite planWrite(const StoredBuilding &stored, const WriteChoice &choice)
{
    PlannedWrite plan;
    plan.building = stored.building;
    // A building with no way is refused before its values are looked at.
    if (!stored.way) {
        plan.refusal = QStringLiteral("%1: no way to reach its controller is set").arg(stored.building);
        return plan;
    }
    WriteJob job;
    job.building = stored.building;
    job.way = *stored.way;
    job.dataSet = choice.dataSet;
    job.changesOnly = choice.changesOnly;
    job.setField = choice.field;
    // For example, PBX Number set to "" gives "PBX Number = (empty)"; with no field this stays
    // empty and the whole set is described.
    const QString oneValue = choice.field >= 0 ? fieldNames(choice.dataSet).value(choice.field) +
                                                     QStringLiteral(" = ") + valueText(choice.value)
                                               : QString();
    if (choice.dataSet == history::kSettings) {
        // The stored settings with the value applied are validated as a whole. A stored value that
        // already fails refuses the building even when another field is being set. The validated
        // values, not the typed ones, go into the job.
        settings::SettingsValues typed = stored.settings;
        if (choice.field >= 0)
            typed = withSetting(typed, settings::boxNames()[choice.field], choice.value);
        const settings::Validation checked = settings::validate(typed);
        if (checked.failure) {
            plan.refusal = QStringLiteral("%1: %2: %3")
                               .arg(stored.building, boxCaption(checked.failure->box), checked.failure->message);
            return plan;
        }
        job.settings = checked.values;
        plan.sends = choice.field >= 0 ? oneValue : QStringLiteral("the whole settings");
    } else if (choice.dataSet == history::kCodes) {
        job.codes = stored.codes;
        if (choice.field >= 0)
            job.codes = withCode(job.codes, choice.field, choice.value);
        // The codes are checked as a set after the value is applied, and the refusal names the
        // entry's caption.
        if (const std::optional<specialcodes::Refusal> refusal = specialcodes::checkCodes(job.codes)) {
            plan.refusal = QStringLiteral("%1: %2: %3")
                               .arg(stored.building, specialcodes::entries()[size_t(refusal->entry)].caption,
                                    refusal->message);
            return plan;
        }
        plan.sends = choice.field >= 0 ? oneValue : QStringLiteral("the whole special codes");
    } else {
        // A list still on its hint row is refused for whole writes and changes only alike.
        if (!stored.tenantsStarted) {
            plan.refusal = QStringLiteral("The tenant list of \"%1\" has not been started").arg(stored.building);
            return plan;
        }
        job.tenantLines = stored.tenantLines;
        if (choice.changesOnly) {
            if (!stored.known) {
                plan.refusal = QStringLiteral("The history of \"%1\" holds no verified write or full read of "
                                              "its tenant list to write changes against")
                                   .arg(stored.building);
                return plan;
            }
            job.known = stored.known;
            // Only records differing from the last known list are sent; three changed lines give
            // "3 changed tenant(s)".
            job.records = tenants::changedRecords(stored.known->lines, job.tenantLines);
            plan.sends = QStringLiteral("%1 changed tenant(s)").arg(job.records.size());
        } else {
            // A whole write sends every record index from 0 to the line count minus 1.
            for (int record = 0; record < job.tenantLines.size(); ++record)
                job.records << record;
            plan.sends = QStringLiteral("the whole tenant list (%1 records)").arg(job.records.size());
        }
        if (const std::optional<QString> refused = tenants::writeRefusal(job.tenantLines, job.records)) {
            plan.refusal = stored.building + QStringLiteral(": ") + *refused;
            return plan;
        }
    }
    plan.job = job;
    return plan;
}

QString confirmLine(const PlannedWrite &plan)
{
    // Refusals already name the building, so they are shown as they are.
    return plan.job ? plan.building + QStringLiteral(": ") + plan.sends : plan.refusal;
}

bool storesAfterWrite(const WriteJob &job)
{
    // The tenant list is never stored back; the special codes only when one field was set.
    return job.dataSet == history::kSettings || (job.dataSet == history::kCodes && job.setField >= 0);
}

QString writeLine(const WriteResult &result)
{
    QString line = result.building + QStringLiteral(": ") + writeOutcomeText(result.outcome);
    if (!result.detail.isEmpty())
        line += QStringLiteral(" (") + result.detail + QLatin1Char(')');
    return line;
}

} // namespace fleet
