/*
 * Saves files whole through QSaveFile, which writes a temporary file and replaces the target only
 * on commit; appending reads the old bytes and saves old plus new the same way. Each failure comes
 * back as plain words, from errno when one was set, otherwise Qt's error text.
 */
#include "app/savedfile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace app {

QString plainCause(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full; make room on it and try again");
    case EFBIG:
        return QStringLiteral("the file would be larger than this system allows a file to be");
    case EACCES:
    case EPERM:
        return QStringLiteral("there is no permission to write in that folder; choose another one");
    case EROFS:
        return QStringLiteral("the disk is read-only; choose another one");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder does not exist");
    case EISDIR:
        return QStringLiteral("that name is a folder");
    case EIO:
        return QStringLiteral("the disk could not be written (an input/output error)");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString notWrittenMessage(const QString &path, const QString &what)
{
    return QStringLiteral("%1 could not be written: %2. The file as it was is kept.").arg(path, what);
}

QString saveWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // errno is cleared before each step so a value left by an earlier call is never reported as
    // this step's cause.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return errno ? plainCause(errno) : file.errorString();
    // The write may only fill Qt's buffer: the flush is where a full disk shows.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno;
        const QString said = file.errorString();
        // Cancelling makes the save discard its temporary file, so the target keeps its old bytes.
        file.cancelWriting();
        return error ? plainCause(error) : said;
    }
    errno = 0;
    if (!file.commit())
        return errno ? plainCause(errno) : file.errorString();
    return QString();
}

QString appendWhole(const QString &path, const QByteArray &bytes)
{
    QFile old(path);
    QByteArray all;
    if (old.exists()) {
        errno = 0;
        if (!old.open(QIODevice::ReadOnly))
            return errno ? plainCause(errno) : old.errorString();
        all = old.readAll();
    }
    // A missing file appends to nothing, so the result is just bytes; a read failure returns
    // before anything is written.
    return saveWhole(path, all + bytes);
}

} // namespace app
