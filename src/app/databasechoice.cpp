#include "app/databasechoice.h"
#include "app/appfolder.h"
#include "db/serveraddress.h"

#include <QDir>
#include <QSettings>

namespace app {

namespace {

const QString kServerKey = QStringLiteral("Database/Server");

QString settingsPath(const QString &appFolder) { return QDir(appFolder).filePath(kSettingsFileName); }

} // namespace

QString rememberedDatabase(const QString &appFolder)
{
    const QSettings settings(settingsPath(appFolder), QSettings::IniFormat);
    const QString address = settings.value(kServerKey).toString();
    return db::parseServerAddress(address) ? address : QString();
}

bool rememberDatabase(const QString &appFolder, const QString &serverAddress)
{
    QSettings settings(settingsPath(appFolder), QSettings::IniFormat);
    if (serverAddress.isEmpty())
        settings.remove(kServerKey);
    else
        settings.setValue(kServerKey, serverAddress);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString databaseToOpen(const QString &appFolder, const QString &namedOnCommandLine)
{
    if (!namedOnCommandLine.isEmpty())
        return namedOnCommandLine;
    const QString remembered = rememberedDatabase(appFolder);
    return remembered.isEmpty() ? defaultDatabasePath(appFolder) : remembered;
}

} // namespace app
