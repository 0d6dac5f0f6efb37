#include "tenants/tenantheadings.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>

namespace tenants {

// The headings sit over the list's columns, in the list's font. "Entry Code"
// is wider than the code's 8 columns: it takes the blank before them and one
// after, so a blank still parts it from "Phone Number".
void alignTenantHeadings(const QListWidget *list, QBoxLayout *row, const TenantHeadings &h)
{
    const QFont listFont = list->font();
    const QFontMetrics metrics(listFont);
    const int inset = list->frameWidth() + metrics.horizontalAdvance(QLatin1Char(' ')) / 2;
    row->setContentsMargins(inset, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<QLabel *, int> widths[] = {{h.id, 4}, {h.name, 22}, {h.unit, 6}, {h.code, 10}};
    for (const auto &[label, characters] : widths) {
        label->setFont(listFont);
        label->setFixedWidth(metrics.horizontalAdvance(QString(characters, QLatin1Char('0'))));
    }
    h.phone->setFont(listFont);
    // A margin, not an indent: a top-aligned label indents its top edge too.
    h.phone->setContentsMargins(metrics.horizontalAdvance(QLatin1Char(' ')), 0, 0, 0);
    // "Unit Number" is wider than its column and every column beside it is
    // taken: it breaks after "Unit", and all headings keep to the first line
    // so "Number" stands alone below it rather than beside "Entry Code".
    h.unit->setWordWrap(true);
    // Its width is fixed, so its height is known: the window's minimum size
    // then counts both lines and the row never slides under the list.
    h.unit->setMinimumHeight(h.unit->heightForWidth(h.unit->width()));
    for (QLabel *label : {h.id, h.name, h.unit, h.code, h.phone}) {
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        row->setAlignment(label, Qt::AlignTop);
    }
}

} // namespace tenants
