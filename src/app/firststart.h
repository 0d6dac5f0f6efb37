#pragma once
// Starting in an application folder, shared by the program's sign-on and the
// command line so that both leave a folder in the same state.
#include <QString>

namespace app {

// The comm port from setup.txt, once the hidden parts a program ended
// half-way left in the folder are removed (db/partfile.h). When the folder has no usable setup.txt yet
// this is a first start: setup.txt is written with "CommPort=1", the Saved
// folder made and a missing default database created with Main and its hint
// row, and the port is 1. A database that cannot be made is left missing;
// opening it later gives the usual "No Data Base Available" path. A first
// start that finds the folder's database already there and open to other
// users gives, in `warning` when asked for, what to tell the person.
qint16 startInAppFolder(const QString &appFolder, QString *warning = nullptr);

// What to tell the person when others may read or change this database file
// (its mode lets the group or everyone in), with how to close it; empty
// when it is theirs alone, missing or on a server.
QString exposedDatabaseWarning(const QString &path);

} // namespace app
