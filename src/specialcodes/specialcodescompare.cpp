/*
 * Builds the side-by-side comparison of database and controller codes, one field per entry under
 * its caption.
 */
#include "specialcodes/specialcodescompare.h"

namespace specialcodes {

reports::Comparison compareCodes(const QString &building, const Codes &database, const Codes &controller)
{
    reports::Comparison comparison{building, QStringLiteral("Special Codes"), {}};
    for (int i = 0; i < kCodeCount; ++i)
        comparison.fields << reports::ComparedField{QString(), entries()[i].caption, database[i], controller[i],
                                                    encodeCode(database[i]) != encodeCode(controller[i])};
    return comparison;
}

} // namespace specialcodes
