/*
 * Builds the settings comparison in a fixed order: relay times per entry point, then each entry
 * point's facility codes, then values of the whole controller with an empty location. A field
 * differs only when both sides differ after passing through its onWire function, so values that
 * would go on the line the same are not marked. Only the relay code and the PBX number have a wire
 * form; the rest compare as typed, and the switches compare as "Enabled" or "Disabled".
 */
#include "settings/settingscompare.h"
#include "settings/settingswire.h"

#include <functional>

namespace settings {

namespace {
QString onOff(bool enabled) { return enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }
QString asTyped(const QString &text) { return text; }
} // namespace

reports::Comparison compareSettings(const QString &building, const SettingsValues &database,
                                    const SettingsValues &controller)
{
    reports::Comparison comparison{building, QStringLiteral("Settings"), {}};
    auto add = [&comparison](const QString &location, const QString &field, const QString &d, const QString &c,
                             const std::function<QString(const QString &)> &onWire) {
        // The displayed sides keep their values as they are; onWire decides only the differs flag,
        // and kind stays Field.
        comparison.fields << reports::ComparedField{location, field, d, c, onWire(d) != onWire(c)};
    };
    // Entry points count from 1 on screen: index 0 is shown as "Entry Point 1".
    auto entryPoint = [](int e) { return QStringLiteral("Entry Point %1").arg(e + 1); };
    for (int e = 0; e < kEntryPoints; ++e)
        add(entryPoint(e), QStringLiteral("relay time"), database.relayTimes[e], controller.relayTimes[e], asTyped);
    for (int e = 0; e < kEntryPoints; ++e)
        for (int c = 0; c < kCodesPerEntryPoint; ++c) {
            // Facility codes are held in one flat list, entry point after entry point. If
            // kCodesPerEntryPoint were 4, entry point index 1, code index 2 would be list index 6.
            const int i = e * kCodesPerEntryPoint + c;
            add(entryPoint(e), QStringLiteral("facility code %1").arg(c + 1), database.facilityCodes[i],
                controller.facilityCodes[i], asTyped);
        }
    add(QString(), QStringLiteral("relay activation code"), database.relayCode, controller.relayCode,
        relayCodeForWrite);
    add(QString(), QStringLiteral("PBX number"), database.pbxNumber, controller.pbxNumber, pbxNumberForWrite);
    add(QString(), QStringLiteral("maximum call time"), database.maxCallTime, controller.maxCallTime, asTyped);
    add(QString(), QStringLiteral("security code"), database.securityCode, controller.securityCode, asTyped);
    add(QString(), QStringLiteral("keyless codes"), onOff(database.keylessEnabled), onOff(controller.keylessEnabled),
        asTyped);
    add(QString(), QStringLiteral("ring-thru mode"), onOff(database.ringThruEnabled),
        onOff(controller.ringThruEnabled), asTyped);
    add(QString(), QStringLiteral("emergency number dialing"), onOff(database.emergencyEnabled),
        onOff(controller.emergencyEnabled), asTyped);
    return comparison;
}

} // namespace settings
