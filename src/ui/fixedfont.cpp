/*
 * Chooses a font by measuring it: each candidate in turn is given the caller's size, and the first
 * whose advances match for every shown character is returned.
 */
#include "ui/fixedfont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QList>

#include <optional>

namespace ui {

QString printableAscii()
{
    QString characters;
    // From 0x20 to 0x7e, space through tilde: 95 characters.
    for (char16_t c = 0x20; c < 0x7f; ++c)
        characters += QChar(c);
    return characters;
}

bool hasEqualAdvances(const QFont &font, const QString &shown)
{
    const QFontMetricsF metrics(font);
    std::optional<qreal> advance;
    // The first measured width becomes the reference, and each later one must equal it within
    // qFuzzyCompare's relative tolerance; a string of only line breaks and tabs, or an empty one,
    // gives true.
    for (const QChar c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            continue;
        const qreal width = metrics.horizontalAdvance(c);
        if (!advance)
            advance = width;
        else if (!qFuzzyCompare(*advance, width))
            return false;
    }
    return true;
}

QFont equalAdvanceFont(const QFont &like, const QString &shown)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QList<QFont> candidates{system};
    for (const char *family : {"DejaVu Sans Mono", "Liberation Mono", "Courier"}) {
        QFont font(QString::fromLatin1(family));
        font.setStyleHint(QFont::TypeWriter);
        candidates << font;
    }
    for (QFont font : candidates) {
        // Point size is preferred over pixel size; when `like` has neither, the candidate keeps
        // its own size.
        if (like.pointSizeF() > 0)
            font.setPointSizeF(like.pointSizeF());
        else if (like.pixelSize() > 0)
            font.setPixelSize(like.pixelSize());
        if (hasEqualAdvances(font, shown))
            return font;
    }
    QFont font = system;
    if (like.pointSizeF() > 0)
        font.setPointSizeF(like.pointSizeF());
    return font;
}

} // namespace ui
