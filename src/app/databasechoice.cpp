/*
 * Reads and writes tarvix.ini in the application folder through QSettings in INI format, and picks
 * the database a start opens. keepFolderSetting does every write. It merges the change into a full
 * copy of the current keys, writes that to a hidden part file, and reads it back. Only when the
 * two match does it rename the copy over the real file. rememberedDatabase ignores a stored
 * address that parseServerAddress rejects.
 */
#include "app/databasechoice.h"
#include "app/appfolder.h"
#include "app/savedfile.h"
#include "db/partfile.h"
#include "db/serveraddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <filesystem>
#include <system_error>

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
    return keepFolderSetting(appFolder, kServerKey, serverAddress);
}

QString folderSetting(const QString &appFolder, const QString &key)
{
    return QSettings(settingsPath(appFolder), QSettings::IniFormat).value(key).toString();
}

bool keepFolderSetting(const QString &appFolder, const QString &key, const QString &value)
{
    // QSettings does not say when its last write failed: it writes a copy,
    // read back whole before it takes the file's place.
    const QString path = settingsPath(appFolder);
    const QString copy = db::partPath(path, db::kSavingPart);
    // A part left by an earlier failed save is removed first, so the copy QSettings opens below
    // starts empty.
    db::removePart(copy);
    QVariantMap expected;
    {
        const QSettings old(path, QSettings::IniFormat);
        for (const QString &key : old.allKeys())
            expected.insert(key, old.value(key));
    }
    if (value.isEmpty())
        expected.remove(key);
    else
        expected.insert(key, value);
    // Forgetting the only key truncates an existing file to zero bytes; true then requires
    // saveWhole to return no error text.
    if (expected.isEmpty()) // nothing to keep: no file, or an empty one
        return !QFileInfo::exists(path) || saveWhole(path, QByteArray()).isEmpty();
    {
        QSettings settings(copy, QSettings::IniFormat);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            settings.setValue(it.key(), it.value());
        // sync forces the write, so status reports its failure; the copy is then removed so no
        // part is left behind.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            QFile::remove(copy);
            return false;
        }
    }
    QVariantMap written;
    {
        const QSettings check(copy, QSettings::IniFormat);
        for (const QString &key : check.allKeys())
            written.insert(key, check.value(key));
    }
    std::error_code error;
    // A value read back differently, or a copy that is not a regular file, counts as an I/O error.
    // Otherwise rename replaces the file in one step, so readers see either the old file or the
    // new one.
    if (written != expected || !QFileInfo(copy).isFile())
        error = std::make_error_code(std::errc::io_error);
    else
        std::filesystem::rename(QFile::encodeName(copy).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (error)
        QFile::remove(copy);
    return !error;
}

QString databaseToOpen(const QString &appFolder, const QString &namedOnCommandLine)
{
    // A --db argument wins even when a server address is remembered.
    if (!namedOnCommandLine.isEmpty())
        return namedOnCommandLine;
    const QString remembered = rememberedDatabase(appFolder);
    return remembered.isEmpty() ? defaultDatabasePath(appFolder) : remembered;
}

} // namespace app
