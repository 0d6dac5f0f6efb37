/*
 * Keeps the start-up choices in two file-local strings. chooseAppFolder and chooseDatabase pick
 * them from the arguments, setAppFolder and setDatabaseChoice store them, and startDatabasePath
 * combines them through databaseToOpen. Until the setters run, both strings are empty. The file
 * also builds the version text and the default database path.
 */
#include "app/appfolder.h"
#include "app/databasechoice.h"
#include "app/version.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace app {

namespace {
QString g_appFolder;
QString g_databaseChoice;
}

// The mask is process-wide and stays in effect; nothing here restores the earlier one.
void keepNewFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

QString chooseAppFolder(const QStringList &arguments, const QString &executableFolder)
{
    // Set first, so the folder mkpath may create below is already private.
    keepNewFilesPrivate();
    QString chosen;
    const qsizetype flag = arguments.indexOf(QStringLiteral("--app-dir"));
    // "--app-dir" as the last argument has no value and falls through to the environment variable.
    if (flag >= 0 && flag + 1 < arguments.size())
        chosen = arguments[flag + 1];
    else if (const QString env = qEnvironmentVariable("TARVIX_APP_DIR"); !env.isEmpty())
        chosen = env;
    else if (QFileInfo(executableFolder).isWritable() && installedDataFolder(executableFolder).isEmpty())
        chosen = executableFolder;
    else
        chosen = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The absolute path is returned whether or not mkpath could make the folder.
    QDir().mkpath(chosen);
    return QDir(chosen).absolutePath();
}

QString installedDataFolder(const QString &executableFolder)
{
    // cleanPath folds the "..", so /opt/p/bin becomes a path under /opt/p/share; a missing folder
    // gives empty.
    const QString shared = QDir::cleanPath(QDir(executableFolder).filePath(QString::fromUtf8(kInstalledDataFromBin)));
    return QFileInfo(shared).isDir() ? shared : QString();
}

const QString &appFolder() { return g_appFolder; }

void setAppFolder(const QString &folder) { g_appFolder = folder; }

QString chooseDatabase(const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--db"));
    // "--db" with nothing after it gives empty, which leaves the choice to databaseToOpen.
    return flag >= 0 && flag + 1 < arguments.size() ? arguments[flag + 1] : QString();
}

void setDatabaseChoice(const QString &database) { g_databaseChoice = database; }

QString startDatabasePath() { return databaseToOpen(g_appFolder, g_databaseChoice); }

QString versionText(int major, int minor, int patch)
{
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(patch);
}

QString programVersionText()
{
    return versionText(kVersionMajor, kVersionMinor, kVersionPatch);
}

QString defaultDatabasePath(const QString &appFolder)
{
    return QDir(appFolder).filePath(kDefaultDatabaseName);
}

} // namespace app
