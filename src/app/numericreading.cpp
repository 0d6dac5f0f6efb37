#include "app/numericreading.h"

#include <cmath>
#include <limits>

namespace app {

namespace {

// The longest numeric prefix of `text` (no blanks inside): an optional sign,
// digits and a decimal point with digits, never an exponent.
qsizetype numericPrefix(const QString &text, double &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digitsFrom = [&](qsizetype from) {
        qsizetype j = from;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        return j;
    };
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intStart = i;
    i = digitsFrom(i);
    bool anyDigit = i > intStart;
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype fracStart = i + 1;
        const qsizetype fracEnd = digitsFrom(fracStart);
        anyDigit = anyDigit || fracEnd > fracStart;
        i = fracEnd;
    }
    if (!anyDigit) {
        value = 0;
        return 0;
    }
    // No exponent: "1e1" is 1, as an entry box's leading digits are.
    const QString number = text.left(i);
    bool ok = false;
    value = number.toDouble(&ok);
    if (!ok) // only a number too long for a double gets here
        value = number.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                                    : std::numeric_limits<double>::infinity();
    return i;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

double valueOf(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            compact += c;
    double value = 0;
    numericPrefix(compact, value);
    return value;
}

std::optional<qint16> toInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode is half to even
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

std::optional<double> asNumber(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    const QString trimmed = text.mid(start, end - start);
    double value = 0;
    if (trimmed.isEmpty() || numericPrefix(trimmed, value) != trimmed.size())
        return std::nullopt;
    return value;
}

} // namespace app
