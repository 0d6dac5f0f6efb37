#pragma once
// The settings of one building as the screen holds them, the field rules of
// its 24 boxes, and the checks Write makes before it sends anything. Free of
// widgets: the screen and the command-line tool call the same functions.
#include "ui/fieldrule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace settings {

inline constexpr int kEntryPoints = 4;
inline constexpr int kCodesPerEntryPoint = 4;
inline constexpr int kFacilityCodes = kEntryPoints * kCodesPerEntryPoint;

// What the PBX box holds when the building has no PBX.
inline const QString kNoPbx = QStringLiteral("(none)");

// Every value as the text typed, the switches as their "Enabled" options.
struct SettingsValues {
    std::array<QString, kEntryPoints> relayTimes;
    // Entry point 1 codes 1-4, then entry points 2, 3 and 4.
    std::array<QString, kFacilityCodes> facilityCodes;
    QString relayCode;
    QString pbxNumber;
    QString maxCallTime;
    QString securityCode;
    bool keylessEnabled = false;
    bool ringThruEnabled = false;
    bool emergencyEnabled = false;
    friend bool operator==(const SettingsValues &, const SettingsValues &) = default;
};

// The boxes' names; entry points and codes count from 1.
QString relayTimeBox(int entryPoint);       // txtRelayTime1
QString facilityBox(int entryPoint, int code); // txtFacility11
inline const QString kRelayCodeBox = QStringLiteral("txtRelayCode");
inline const QString kPbxNumberBox = QStringLiteral("txtPBXNumber");
inline const QString kMaxCallTimeBox = QStringLiteral("txtMaxCallTime");
inline const QString kSecurityCodeBox = QStringLiteral("txtSecurityCode");

// The 24 boxes in tab order: relay times, relay code, PBX number, maximum
// call time, security code, then the facility codes entry point by entry point.
QStringList boxNames();
// The facility boxes alone, in the order of the first write message.
QStringList facilityBoxNames();
// The value a box shows; `box` must be one of boxNames().
QString &boxText(SettingsValues &values, const QString &box);
const QString &boxText(const SettingsValues &values, const QString &box);

// Key and length rule of one box. The PBX box takes "*" and "#" as well, and
// its length rule leaves "(none)" alone.
ui::FieldRule boxRule(const QString &box);

// A refused Write: the message, the box that gets the focus, and whether that
// box was emptied (its text in the returned values is then empty).
struct ValidationFailure {
    QString message;
    QString box;
    bool emptied = false;
    friend bool operator==(const ValidationFailure &, const ValidationFailure &) = default;
};

// The checks in their order, stopping at the first failure. `values` comes
// back with the paddings made so far (relay times and maximum call time to
// two digits, an empty PBX number as "(none)"); the screen shows them even
// when a later check fails.
struct Validation {
    SettingsValues values;
    std::optional<ValidationFailure> failure;
};
Validation validate(const SettingsValues &typed);

} // namespace settings
