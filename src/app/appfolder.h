#pragma once
// The application folder: where setup.txt, the default database, Saved and
// "help files" live. Chosen once at start-up:
//   --app-dir DIR, else TARVIX_APP_DIR, else the executable's folder when it
//   is writable and not part of an installed copy (a development build or a
//   portable install), else the per-user data folder.
#include <QString>
#include <QStringList>

namespace app {

// Also makes every file and folder this process creates from then on its
// user's alone (see keepNewFilesPrivate): both programs start here.
QString chooseAppFolder(const QStringList &arguments, const QString &executableFolder);

// Files made from now on are readable by their owner only (0600), folders
// 0700, whatever the umask: the database holds every entry code, and its
// journal, copies, reports and traces hold them too. The engine gives a
// journal the database file's mode, and a file saved over an existing one
// keeps that file's mode.
void keepNewFilesPrivate();

// The shared data of an installed copy ("../share/tarvix" from the folder of
// its executables) when the executable's folder is part of one; else empty.
QString installedDataFolder(const QString &executableFolder);

const QString &appFolder();
void setAppFolder(const QString &folder);

// "Version 2.0.2": major, minor and patch of the program, without padding.
QString versionText(int major, int minor, int patch);
QString programVersionText();

inline const QString kDefaultDatabaseName = QStringLiteral("TarvixRemote.mdb");
QString defaultDatabasePath(const QString &appFolder);

// --db FILE or --db postgresql://USER@HOST[:PORT]/DBNAME; empty without it.
QString chooseDatabase(const QStringList &arguments);
void setDatabaseChoice(const QString &database);
// The database the sign-on opens (see databaseToOpen).
QString startDatabasePath();

} // namespace app
