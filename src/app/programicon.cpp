/*
 * Builds the program icon from eight square PNG sizes in resources.
 */
#include "app/programicon.h"

namespace app {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace app
