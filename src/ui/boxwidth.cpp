/*
 * Sizes QLineEdit boxes to the values they must show. widthForRule finds the widest printable
 * ASCII character the rule's key test accepts in an empty box, repeats it maxLength times and adds
 * `alsoShown`. widthShowing measures the widest of those strings, adds the line edit's own
 * margins, and asks the style for the framed size.
 */
#include "ui/boxwidth.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ui {

int widthShowing(const QLineEdit *box, const QStringList &values)
{
    const QFontMetrics metrics(box->font());
    int text = 0;
    for (const QString &value : values)
        text = std::max(text, metrics.horizontalAdvance(value));
    // As QLineEdit measures itself: 2 pixels of margin each side, its text
    // margins, and the cursor's pixel past the last character.
    const QMargins margins = box->textMargins();
    // For example, 100 pixels of text with zero text margins gives 100 + 1 + 4 = 105 pixels of
    // contents.
    const int contents = text + 1 + 2 * 2 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    // The style's frame width counts only when the box draws a frame.
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, metrics.height()), box)
        .width();
}

int widthForRule(const QLineEdit *box, const FieldRule &rule, const QStringList &alsoShown)
{
    QStringList values = alsoShown;
    if (rule.maxLength > 0) {
        const QFontMetrics metrics(box->font());
        QChar widest;
        for (char16_t c = 0x20; c < 0x7f; ++c) {
            const QChar key(c);
            // Keys are tried as the first key into an empty box, so the widest is chosen from what
            // may be typed first.
            if (rule.allowsKey && !rule.allowsKey(key, QString(), 0))
                continue;
            if (widest.isNull() || metrics.horizontalAdvance(key) > metrics.horizontalAdvance(widest))
                widest = key;
        }
        // When the rule admits no printable character, only `alsoShown` is measured.
        if (!widest.isNull())
            values << QString(rule.maxLength, widest);
    }
    return widthShowing(box, values);
}

void fitWidthToRule(QLineEdit *box, const FieldRule &rule, const QStringList &alsoShown)
{
    box->setFixedWidth(widthForRule(box, rule, alsoShown));
}

} // namespace ui
