#pragma once
// The old-style numeric readings the stored files rely on, in one place:
//   valueOf   - the number at the start of a text (blanks skipped, sign,
//               decimals, exponent); a text with no leading number reads 0.
//   toInt16   - a number rounded half to even into a 16-bit integer; empty
//               when it does not fit.
//   asNumber  - the whole text as a number (surrounding blanks allowed);
//               empty when it is not one.
#include <QString>

#include <optional>

namespace app {

double valueOf(const QString &text);
std::optional<qint16> toInt16(double value);
std::optional<double> asNumber(const QString &text);

} // namespace app
