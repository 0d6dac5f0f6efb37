#pragma once
// What the tests of the windows of many buildings look for on the screen.
#include <QApplication>
#include <QTableWidget>

// The open top-level window of type W, if any.
template <class W> W *topWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<W *>(w))
            return found;
    return nullptr;
}

// The text in `column` of the building's row; empty when it has none.
inline QString cell(QTableWidget *table, const QString &building, int column)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == building)
            return table->item(row, column)->text();
    return {};
}
