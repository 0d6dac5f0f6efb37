// The reply to "ER" as the controller (or line noise) sends it.
#include "fuzzsupport.h"
#include "specialcodes/specialcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const specialcodes::Codes codes = specialcodes::decodeReply(fuzz::latin1(data, size));
    for (const QString &code : codes)
        fuzz::require(code.size() <= specialcodes::kCodeWidth, "a code longer than its field");
    return 0;
}
