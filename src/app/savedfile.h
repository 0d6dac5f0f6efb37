#pragma once
// The one way a file is saved whole: written beside itself under a temporary
// name, every write and the flush checked, and only then put in its place.
// On any failure the file as it was stays, byte for byte.
#include <QByteArray>
#include <QString>

namespace app {

// Empty when `bytes` are in the file; otherwise what failed, in plain words,
// for "FILE could not be written: <what>".
QString saveWhole(const QString &path, const QByteArray &bytes);
// The file's bytes followed by `bytes`, saved the same way.
QString appendWhole(const QString &path, const QByteArray &bytes);

// "PATH could not be written: WHAT. The file as it was is kept."
QString notWrittenMessage(const QString &path, const QString &what);

// The cause behind an errno value, in plain words with what to do next.
QString plainCause(int error);

} // namespace app
