#pragma once
// The building's settings in the database beside those read from the
// controller. Two values are the same when the controller would hold the
// same characters for them, so "(none)" and an empty PBX number agree.
#include "reports/comparison.h"
#include "settings/settingsrules.h"

namespace settings {

reports::Comparison compareSettings(const QString &building, const SettingsValues &database,
                                    const SettingsValues &controller);

} // namespace settings
