// Makes an application folder as the program's first start leaves it
// (setup.txt, the default database with Main, the Saved folder), so a journey
// can fill it through tarvix-cli before the program is started on it.
#include "app/appfolder.h"
#include "app/setupfile.h"
#include "db/buildingtables.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QDir>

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
    if (!QDir().mkpath(folder) || !app::repairSetupFile(folder))
        return 1;
    int status = 0;
    try {
        db::createBuildingDatabase(app::defaultDatabasePath(folder));
    } catch (const db::DbError &) {
        status = 1;
    }
    // Connections go before Qt's own statics do.
    db::Database::closeAll();
    return status;
}
