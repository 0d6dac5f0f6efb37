#pragma once
// What the first page of a file says about it: an Access database of which
// engine version, and whether it carries a database password. Read without
// libmdb, so the program can recognise an Access file and give a clear answer
// before anything else touches it.
#include <QByteArray>
#include <QString>

namespace accessimport {

enum class AccessKind {
    NotAccess, // not an Access file at all
    Jet3,      // Access 97
    Jet4,      // Access 2000 to 2003: the one we import
    Ace,       // Access 2007 and later (.accdb)
};

struct AccessHeader {
    AccessKind kind = AccessKind::NotAccess;
    bool password = false;
};

// The first bytes of a file (a whole first page where there is one).
AccessHeader readAccessHeader(const QByteArray &firstBytes);
// The same for a file; a file that cannot be opened is NotAccess.
AccessHeader accessHeaderOf(const QString &path);
inline bool isAccessFile(const QString &path) { return accessHeaderOf(path).kind != AccessKind::NotAccess; }

} // namespace accessimport
