// Makes an application folder through the program's own first start
// (setup.txt, the default database with Main, the Saved folder), so a journey
// can fill it through tarvix-cli before the program is started on it.
#include "app/appfolder.h"
#include "app/firststart.h"
#include "app/setupfile.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: desktop_newfolder DIR\n", stderr);
        return 2;
    }
    const QString folder = args[1];
    if (!QDir().mkpath(folder))
        return 1;
    app::startInAppFolder(folder);
    const bool made = QFileInfo::exists(app::setupFilePath(folder)) &&
                      QFileInfo::exists(app::defaultDatabasePath(folder));
    // Connections go before Qt's own statics do.
    db::Database::closeAll();
    return made ? 0 : 1;
}
