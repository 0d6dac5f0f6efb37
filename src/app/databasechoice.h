#pragma once
// Which building database a start opens: the one named with --db, else the
// server database chosen last on the building screen, else the folder's
// default file. The server choice is kept in tarvix.ini beside setup.txt
// (setup.txt keeps its two lines); a password is never part of it.
#include <QString>

namespace app {

inline const QString kSettingsFileName = QStringLiteral("tarvix.ini");

// The remembered server address; empty when none is, or when what the file
// holds is no well-formed one.
QString rememberedDatabase(const QString &appFolder);
// Remembers a server address for the next start; an empty one (a file was
// chosen) forgets it. False when the file could not be written.
bool rememberDatabase(const QString &appFolder, const QString &serverAddress);

// Any other value kept in tarvix.ini, shared by the program and tarvix-cli
// started in the folder: empty when absent. Keeping an empty value forgets
// it; every other key is kept. False when the file could not be written.
QString folderSetting(const QString &appFolder, const QString &key);
bool keepFolderSetting(const QString &appFolder, const QString &key, const QString &value);

// The database a program or a command starting in the folder opens.
QString databaseToOpen(const QString &appFolder, const QString &namedOnCommandLine);

} // namespace app
