/*
 * Chooses a font in which every printable ASCII character advances alike. The preferred font is
 * used when it passes. Otherwise the candidates, the system fixed font and then the named
 * families, are each set to the preferred point size and tried in order. If none passes, the
 * system fixed font is returned anyway.
 */
#include "ui/columnfont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QList>
#include <QStringList>

#include <cmath>

namespace ui {

bool advancesAlike(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal first = metrics.horizontalAdvance(QLatin1Char(' '));
    // Every character must come within 0.01 of the space's advance, and a zero-width space fails.
    for (char c = '!'; c <= '~'; ++c)
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - first) > 0.01)
            return false;
    return first > 0;
}

QFont columnFont(const QFont &preferred)
{
    if (advancesAlike(preferred))
        return preferred;
    QList<QFont> candidates{QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    for (const char *family : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Courier New", "Courier"}) {
        QFont font(preferred);
        font.setFamilies(QStringList{QString::fromLatin1(family)});
        font.setStyleHint(QFont::TypeWriter);
        candidates << font;
    }
    for (QFont &font : candidates) {
        font.setPointSizeF(preferred.pointSizeF());
        if (advancesAlike(font))
            return font;
    }
    return candidates.first();
}

} // namespace ui
