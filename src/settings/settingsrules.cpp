/*
 * Holds the naming, lookup and field rules of the 24 setting boxes and the Write checks that use
 * them. A box name maps to a field of SettingsValues through boxText and to its key and length
 * rule through boxRule. validate works on a copy of the typed values. It pads as it goes and stops
 * at the first failure, and the copy comes back either way. Text is checked through breaksRule,
 * which applies each box's key rule to every character and then its length rule, the same rules
 * the boxes use for typing. A name that is not one of boxNames() stops the program with qFatal in
 * both lookups.
 */
#include "settings/settingsrules.h"
#include "app/numericreading.h"

namespace settings {

namespace {

const QString kDigitMessage = QStringLiteral("This digit must be a number from 0 - 9");
const QString kPbxKeyMessage = QStringLiteral("This digit must be a number from 0 - 9, or * or #");
// The PBX box accepts the ten digits plus "*" and "#".
const QString kPbxKeys = ui::kDigits + QStringLiteral("*#");

// Relay times and maximum call time travel as two digits.
void padToTwo(QString &text)
{
    // Only a single character is padded, so "7" becomes "07". Empty and two-character text stay as
    // they are.
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
}

// Text that reached a box without being typed (pasted, or stored that way)
// must still be what its key and length rules allow before it goes on the
// wire: a stray character or an over-long field would shift every field
// after it in the controller's message.
std::optional<QString> breaksRule(const QString &box, const QString &text)
{
    // Each character is tested together with the whole text and its position, so a rule can judge
    // a key by where it stands. The first refused character returns that rule's key message. If
    // every character passes, the result is whatever message the length rule gives.
    const ui::FieldRule rule = boxRule(box);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!rule.allowsKey(text[i], text, i))
            return rule.keyMessage;
    return ui::enforceLength(rule, text).message;
}

} // namespace

QString relayTimeBox(int entryPoint) { return QStringLiteral("txtRelayTime%1").arg(entryPoint); }

// The two numbers are joined with no separator, so entry point 2, code 3 is "txtFacility23". This
// stays unambiguous only while both counts are below ten.
QString facilityBox(int entryPoint, int code) { return QStringLiteral("txtFacility%1%2").arg(entryPoint).arg(code); }

QStringList facilityBoxNames()
{
    QStringList names;
    for (int entryPoint = 1; entryPoint <= kEntryPoints; ++entryPoint)
        for (int code = 1; code <= kCodesPerEntryPoint; ++code)
            names << facilityBox(entryPoint, code);
    return names;
}

QStringList boxNames()
{
    QStringList names;
    for (int entryPoint = 1; entryPoint <= kEntryPoints; ++entryPoint)
        names << relayTimeBox(entryPoint);
    names << kRelayCodeBox << kPbxNumberBox << kMaxCallTimeBox << kSecurityCodeBox;
    // Four relay times, four single values and sixteen facility codes: 24 names.
    return names + facilityBoxNames();
}

// Finds the field by comparing the name against each generated box name. Facility box
// "txtFacility23" maps to index (2 - 1) * 4 + 3 - 1 = 6.
const QString &boxText(const SettingsValues &values, const QString &box)
{
    for (int entryPoint = 1; entryPoint <= kEntryPoints; ++entryPoint) {
        if (box == relayTimeBox(entryPoint))
            return values.relayTimes[entryPoint - 1];
        for (int code = 1; code <= kCodesPerEntryPoint; ++code)
            if (box == facilityBox(entryPoint, code))
                return values.facilityCodes[(entryPoint - 1) * kCodesPerEntryPoint + code - 1];
    }
    if (box == kRelayCodeBox)
        return values.relayCode;
    if (box == kPbxNumberBox)
        return values.pbxNumber;
    if (box == kMaxCallTimeBox)
        return values.maxCallTime;
    if (box == kSecurityCodeBox)
        return values.securityCode;
    qFatal("settings: no box named %s", qPrintable(box));
}

QString &boxText(SettingsValues &values, const QString &box)
{
    // Reuses the const lookup; casting the constness away is sound here because `values` itself is
    // not const.
    return const_cast<QString &>(boxText(std::as_const(values), box));
}

ui::FieldRule boxRule(const QString &box)
{
    if (box == kPbxNumberBox) {
        ui::FieldRule rule = ui::FieldRule::onlyKeys(kPbxKeys, kPbxKeyMessage)
                                 .withLength(3, QStringLiteral("The PBX number cannot be more than three digits long"));
        // Measuring "(none)" as zero characters keeps the six-character placeholder inside the
        // three-character limit. Its key rule would still refuse it, which is why validate skips
        // the PBX checks for "(none)".
        rule.measure = [](const QString &text) { return text == kNoPbx ? qsizetype(0) : text.size(); };
        return rule;
    }
    ui::FieldRule rule = ui::FieldRule::onlyKeys(ui::kDigits, kDigitMessage);
    // Matching is by prefix, so every relay time box and every facility box shares one rule.
    // "txtRelayCode" does not start with "txtRelayTime", so it falls through to its own rule
    // below.
    if (box.startsWith(QLatin1String("txtRelayTime")))
        return rule.withLength(2, QStringLiteral("The relay activation time cannot be more than two digits long"));
    if (box.startsWith(QLatin1String("txtFacility")))
        return rule.withLength(3, QStringLiteral("The facility code cannot be more than three digits long"));
    if (box == kRelayCodeBox)
        return rule.withLength(2, QStringLiteral("The relay activation code cannot be more than two digits long"));
    if (box == kMaxCallTimeBox)
        return rule.withLength(2, QStringLiteral("The maximum call time cannot be more than two digits long"));
    if (box == kSecurityCodeBox)
        return rule.withLength(6, QStringLiteral("The security code cannot be more than six digits long"));
    qFatal("settings: no box named %s", qPrintable(box));
}

// `v` refers into `result`, so each padding made before a failure stays in the values returned.
// `fail` records the first failure and returns a copy of the result as it stands.
Validation validate(const SettingsValues &typed)
{
    Validation result{typed, std::nullopt};
    SettingsValues &v = result.values;
    auto fail = [&](const QString &message, const QString &box, bool emptied = false) {
        result.failure = ValidationFailure{message, box, emptied};
        return result;
    };

    for (int entryPoint = 1; entryPoint <= kEntryPoints; ++entryPoint) {
        const QString box = relayTimeBox(entryPoint);
        QString &text = v.relayTimes[entryPoint - 1];
        // Emptiness is tested first because empty text passes every key rule.
        if (text.isEmpty())
            return fail(QStringLiteral("There is no entry for Entry Point %1 Relay Activation Time").arg(entryPoint), box);
        if (const auto broken = breaksRule(box, text))
            return fail(*broken, box);
        padToTwo(text);
    }

    if (v.relayCode.isEmpty())
        return fail(QStringLiteral("There is no entry for the Relay Activation Code"), kRelayCodeBox);
    if (const auto broken = breaksRule(kRelayCodeBox, v.relayCode))
        return fail(*broken, kRelayCodeBox);

    // An empty PBX number is replaced by "(none)", and that replacement is kept in the returned
    // values.
    if (v.pbxNumber.isEmpty())
        v.pbxNumber = kNoPbx;
    if (v.pbxNumber != kNoPbx)
        if (const auto broken = breaksRule(kPbxNumberBox, v.pbxNumber))
            return fail(*broken, kPbxNumberBox);

    if (v.maxCallTime.isEmpty())
        return fail(QStringLiteral("There is no entry for the Maximum Call Time. To disable the Maximum Call Time "
                                   "feature please enter 00.  Otherwise, please enter a 1 or 2 digit number"),
                    kMaxCallTimeBox);
    if (const auto broken = breaksRule(kMaxCallTimeBox, v.maxCallTime))
        return fail(*broken, kMaxCallTimeBox);
    padToTwo(v.maxCallTime);

    if (v.securityCode.isEmpty())
        return fail(QStringLiteral("There is no entry for the Security Code.  Please enter a six-digit number"),
                    kSecurityCodeBox);
    // The exact-length test comes before the rule, so both "12345" and "1234567" get this message
    // rather than the rule's.
    if (v.securityCode.size() != 6)
        return fail(QStringLiteral("The Security Code must be six digits long"), kSecurityCodeBox);
    if (const auto broken = breaksRule(kSecurityCodeBox, v.securityCode))
        return fail(*broken, kSecurityCodeBox);

    const QStringList facilities = facilityBoxNames();
    // facilityBoxNames lists the boxes in the same entry-point-major order as facilityCodes, so
    // facilities[i] names the box of code i.
    for (int i = 0; i < kFacilityCodes; ++i) {
        QString &text = v.facilityCodes[i];
        // A value above 255, such as "300", is cleared and the failure is marked as emptied.
        // Unlike relay times, facility codes are not padded: "7" fails the three-digit test that
        // follows.
        if (app::valueOf(text) > 255) {
            text.clear();
            return fail(QStringLiteral("The Facility Code must be a number between 0 and 255"), facilities[i], true);
        }
        if (text.size() != 3)
            return fail(QStringLiteral("The Facility Code must be three digits long"), facilities[i]);
        if (const auto broken = breaksRule(facilities[i], text))
            return fail(*broken, facilities[i]);
    }
    return result;
}

} // namespace settings
