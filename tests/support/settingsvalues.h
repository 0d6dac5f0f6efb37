// A new building's settings as the screen shows them, and one changed from
// them: the starting point of the settings tables in several suites.
#pragma once

#include "settings/settingsrules.h"

namespace testsupport {

inline settings::SettingsValues newBuildingSettings()
{
    settings::SettingsValues v;
    v.relayTimes.fill("05");
    v.facilityCodes.fill("000");
    v.relayCode = "72";
    v.pbxNumber = "(none)";
    v.maxCallTime = "40";
    v.securityCode = "502917";
    v.keylessEnabled = true;
    v.emergencyEnabled = true;
    return v;
}

template <class Change> settings::SettingsValues settingsWith(Change change)
{
    settings::SettingsValues v = newBuildingSettings();
    change(v);
    return v;
}

} // namespace testsupport
