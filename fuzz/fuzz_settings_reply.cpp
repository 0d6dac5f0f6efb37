// The replies to "SR1" and "SR2" as the controller (or line noise) sends them,
// applied to the settings the screen shows.
#include "fuzzsupport.h"
#include "settings/settingswire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = fuzz::latin1(data, size);
    settings::SettingsValues values;
    settings::applyBlock1Reply(values, reply);
    settings::applyBlock2Reply(values, reply);
    for (const QString &code : values.facilityCodes)
        fuzz::require(code.size() <= 3, "a facility code longer than its field");
    fuzz::require(values.securityCode.size() <= 6, "a security code longer than its field");
    return 0;
}
