/*
 * Holds the tenant boxes' rules apart from any widget. The key and length rules are built on
 * ui::FieldRule. A phone's length counts only digits, "*", "#", "," and "C", and its limit depends
 * on the location number. checkApply normalises and checks the four boxes in a fixed order,
 * turning empty phone and code into placeholders and stopping at the first refusal with the boxes
 * as changed up to that step.
 */
#include "tenants/tenantrules.h"
#include "app/numericreading.h"
#include "db/buildingtables.h"

namespace tenants {

namespace {

const QString kPhoneKeyMessage =
    QStringLiteral("Phone number entries must be 0 - 9, *, #, C or comma. If the entry is C, it must "
                   "be the first digit entered");
const QString kCodeKeyMessage = QStringLiteral("Access code entries must be 0 - 9");
const QString kCodeLengthMessage = QStringLiteral("The Access Code must be from 4 to 6 digits");
// "-" passes the key rule but is left out here, so dashes never count toward the limit.
const QString kCountedPhoneCharacters = ui::kDigits + QStringLiteral("*#,C");
constexpr qsizetype kLongPhone = 32;
constexpr qsizetype kShortPhone = 16;
constexpr qsizetype kShortestCode = 4;
constexpr qsizetype kLongestCode = 6;

bool allDigits(const QString &text)
{
    // Empty text counts as all digits.
    for (const QChar c : text)
        if (!ui::kDigits.contains(c))
            return false;
    return true;
}

// Text that did not come through the key rule (pasted, or stored by an older
// list) must still be something the phone box would have let in.
bool phoneTextAllowed(const QString &phone)
{
    // Each character is judged against the text before it, so "C123" passes and "1C" does not.
    for (qsizetype i = 0; i < phone.size(); ++i)
        if (!phoneKeyAllowed(phone[i], phone.left(i)))
            return false;
    return true;
}

} // namespace

NewLocation newLocation(qint16 recordCount)
{
    // A table that already holds 250 rows or more (an odd file) is full just the same.
    if (recordCount >= kMaxTenants)
        return {QStringLiteral("There are already 250 tenant records and the memory is full"), {}};
    return {std::nullopt, QString::number(recordCount + 1)};
}

bool isHintUnit(const QString &unit) { return unit == db::tenantHintRow().at(TenantUnit); }

ui::FieldRule nameRule()
{
    ui::FieldRule rule;
    rule.withLength(20, QStringLiteral("The Name entry cannot be more than 20 characters"));
    return rule;
}

ui::FieldRule unitRule()
{
    ui::FieldRule rule;
    rule.withLength(6, QStringLiteral("The Unit Number cannot be more than 6 characters"));
    return rule;
}

ui::FieldRule accessCodeRule()
{
    // The length rule allows at most 6 digits; the minimum of 4 is enforced only by checkApply.
    return ui::FieldRule::onlyKeys(ui::kDigits, kCodeKeyMessage).withLength(kLongestCode, kCodeLengthMessage);
}

bool phoneKeyAllowed(QChar key, const QString &text)
{
    // "C" is accepted only into an empty box.
    if (key == QLatin1Char('C'))
        return text.isEmpty();
    return ui::kDigits.contains(key) || QStringLiteral("-#*,").contains(key);
}

qsizetype countedPhoneDigits(const QString &phone)
{
    qsizetype count = 0;
    for (const QChar c : phone)
        if (kCountedPhoneCharacters.contains(c))
            ++count;
    return count;
}

qsizetype phoneDigitLimit(const QString &location)
{
    const double number = app::valueOf(location);
    // A location reading as 1 or 2 gets 32 counted characters; every other location, "0" included,
    // gets 16.
    return number == 1 || number == 2 ? kLongPhone : kShortPhone;
}

QString phoneLengthMessage(qsizetype limit)
{
    return QStringLiteral("This phone number cannot be more than %1 digits").arg(limit);
}

QList<ui::FieldRule> phoneRules(std::function<QString()> location)
{
    ui::FieldRule keys;
    keys.allowsKey = [](QChar key, const QString &text, qsizetype) { return phoneKeyAllowed(key, text); };
    keys.keyMessage = kPhoneKeyMessage;
    QList<ui::FieldRule> rules{keys};
    // Each length rule measures 0 unless the current location's limit is its own, so only one of
    // the two can refuse. For location "1", the 32 rule counts digits and the 16 rule never
    // objects.
    for (const qsizetype limit : {kLongPhone, kShortPhone}) {
        ui::FieldRule length;
        length.withLength(limit, phoneLengthMessage(limit));
        length.measure = [limit, location](const QString &text) -> qsizetype {
            return phoneDigitLimit(location()) == limit ? countedPhoneDigits(text) : 0;
        };
        rules << length;
    }
    return rules;
}

Selection selectionOf(const TenantFields &row)
{
    Selection selection;
    selection.boxes.id = row.id;
    selection.boxes.unit = row.unit == kNoUnit ? QString() : row.unit;
    // A removed tenant leaves phone and code empty as well, whatever their stored values are.
    if (row.name == kNoName) {
        selection.focusName = true;
        return selection;
    }
    selection.boxes.name = row.name;
    selection.boxes.phone = row.phone == kNoPhone ? QString() : row.phone;
    selection.boxes.code = row.code == kNoCode ? QString() : row.code;
    return selection;
}

QString trimBlanks(const QString &text)
{
    // Only spaces are stripped, and text made only of blanks comes back empty.
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

ApplyCheck checkApply(TenantFields b, const std::function<bool(const QString &)> &ask,
                      const QString &currentUnit)
{
    // A unit alone becomes a vacant unit: the placeholders then pass the checks below.
    if (b.name.isEmpty() && b.phone.isEmpty() && b.code.isEmpty() && !b.unit.isEmpty()) {
        b.name = kNoName;
        b.phone = kNoPhone;
        b.code = kNoCode;
    }
    // ask is called only when all four boxes are empty. A No leaves them empty, so the name check
    // then refuses.
    if (b.name.isEmpty() && b.unit.isEmpty() && b.phone.isEmpty() && b.code.isEmpty() &&
        ask(QStringLiteral("Do you want to delete this tenant?"))) {
        b.name = kNoName;
        b.phone = kNoPhone;
        b.code = kNoCode;
        b.unit = ask(QStringLiteral("Delete Unit number?")) ? kNoUnit : currentUnit;
    }

    // Each check trims its box just before testing it, so a refusal returns the boxes trimmed up
    // to that step.
    b.name = trimBlanks(b.name);
    if (b.name.isEmpty())
        return {b, Refusal{QStringLiteral("There is no entry for Name"), Box::Name}};
    b.unit = trimBlanks(b.unit);
    if (b.unit.isEmpty())
        return {b, Refusal{QStringLiteral("There is no entry for Unit Number"), Box::Unit}};

    b.phone = trimBlanks(b.phone);
    if (b.phone.isEmpty())
        b.phone = kNoPhone;
    else if (!phoneTextAllowed(b.phone))
        return {b, Refusal{kPhoneKeyMessage, Box::Phone}};

    b.code = trimBlanks(b.code);
    if (b.code.isEmpty())
        b.code = kNoCode;
    else if (b.code.size() < kShortestCode || b.code.size() > kLongestCode)
        return {b, Refusal{kCodeLengthMessage, Box::Code}};
    else if (b.code != kNoCode && !allDigits(b.code))
        return {b, Refusal{kCodeKeyMessage, Box::Code}};
    return {b, std::nullopt};
}

} // namespace tenants
