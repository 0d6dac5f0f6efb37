// The reply to "MR" turned into a list line, and the location read back from
// any list line (the list may hold lines read from the controller).
#include "fuzzsupport.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int record = data[0] % 250;
    const QString text = fuzz::latin1(data + 1, size - 1);
    const QString line = tenants::lineOfTenantReply(QStringLiteral("12"), record, text);
    fuzz::require(tenants::locationOfLine(line) == QStringLiteral("12"), "a read-back line lost its location");
    tenants::locationOfLine(text);
    tenants::tenantWriteMessage(record, line);
    return 0;
}
