#pragma once
// The special codes report: the six codes on screen, as a file and as a printout.
#include "reports/report.h"
#include "specialcodes/specialcodes.h"

namespace specialcodes {

reports::Report specialCodesReport(const QString &building, const Codes &codes, bool fromDatabase,
                                   const QDate &date);

} // namespace specialcodes
