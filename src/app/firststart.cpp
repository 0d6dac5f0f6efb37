#include "app/firststart.h"
#include "app/appfolder.h"
#include "app/setupfile.h"
#include "db/buildingtables.h"
#include "db/database.h"
#include "db/partfile.h"

#include <QFileInfo>

namespace app {

qint16 startInAppFolder(const QString &appFolder)
{
    db::removeStaleParts(appFolder);
    if (const std::optional<qint16> port = readCommPort(appFolder))
        return *port;
    repairSetupFile(appFolder);
    // A fresh install starts straight on the building screen.
    const QString database = defaultDatabasePath(appFolder);
    if (!QFileInfo::exists(database)) {
        try {
            db::createBuildingDatabase(database);
        } catch (const db::DbError &) {
            // Left missing: whoever opens it reports an unusable database.
        }
    }
    return 1;
}

} // namespace app
