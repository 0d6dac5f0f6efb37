#pragma once
// The building's six special codes in the database beside those read from
// the controller, compared as the controller holds them.
#include "reports/comparison.h"
#include "specialcodes/specialcodes.h"

namespace specialcodes {

reports::Comparison compareCodes(const QString &building, const Codes &database, const Codes &controller);

} // namespace specialcodes
