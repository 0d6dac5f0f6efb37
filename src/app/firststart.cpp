/*
 * Brings an application folder to a usable state at start-up. startInAppFolder first clears
 * leftover part files, then returns the stored comm port when setup.txt yields one. Otherwise it
 * repairs setup.txt, checks the default database's mode, creates the file when missing, and
 * returns port 1.
 */
#include "app/firststart.h"
#include "app/appfolder.h"
#include "app/setupfile.h"
#include "db/buildingtables.h"
#include "db/database.h"
#include "db/serveraddress.h"
#include "db/partfile.h"

#include <QFileInfo>

namespace app {

QString exposedDatabaseWarning(const QString &path)
{
    const QFileInfo info(path);
    // Server addresses, and paths that are not regular files, give no warning.
    if (db::isServerAddress(path) || !info.isFile())
        return QString();
    constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // A mode of 0644 sets ReadGroup and ReadOther and so warns; 0600 sets none of the four and
    // gives empty.
    if (!(info.permissions() & kOthers))
        return QString();
    return QStringLiteral("Other users of this computer can read %1, which holds every entry code. "
                          "To keep it to yourself: chmod 600 \"%2\"")
        .arg(info.fileName(), info.absoluteFilePath());
}

qint16 startInAppFolder(const QString &appFolder, QString *warning)
{
    db::removeStaleParts(appFolder);
    if (const std::optional<qint16> port = readCommPort(appFolder))
        return *port;
    repairSetupFile(appFolder);
    // A fresh install starts straight on the building screen.
    const QString database = defaultDatabasePath(appFolder);
    // The warning is only worked out here: a folder whose setup.txt gives a port returns above,
    // before this check.
    if (warning)
        *warning = exposedDatabaseWarning(database);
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
