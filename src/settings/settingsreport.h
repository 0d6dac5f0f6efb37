#pragma once
// The settings report: the values on screen as a file and as a printout. The
// emergency-number dialing switch is not part of it.
#include "reports/report.h"
#include "settings/settingsrules.h"

namespace settings {

reports::Report settingsReport(const QString &building, const SettingsValues &values, bool fromDatabase,
                               const QDate &date);

} // namespace settings
