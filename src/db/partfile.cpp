/*
 * Names a hidden part file beside its target with this process's id in the name, and moves a
 * finished part into place with a hard link that fails when the target exists. It also clears
 * parts whose making process has ended.
 */
#include "db/partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace db {

namespace {

const QString kEngineTails[] = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

bool processAlive(qint64 pid)
{
    // kill with signal 0 only probes; EPERM means the process exists but another user owns it.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QString partPath(const QString &target, const QString &kind)
{
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".%1.%2.%3").arg(info.fileName()).arg(::getpid()).arg(kind));
}

void removePart(const QString &part)
{
    for (const QString &tail : kEngineTails)
        QFile::remove(part + tail);
}

bool placePart(const QString &part, const QString &target)
{
    // rename() would replace a file made meanwhile; link() never does.
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(target);
    const bool placed = ::link(from.constData(), to.constData()) == 0;
    // The file removals in removePart may change errno, so the link's error is kept and put back
    // for the caller.
    const int error = errno;
    removePart(part);
    errno = error;
    return placed;
}

void removeStaleParts(const QString &folder)
{
    // Made by this version (with the process) or an earlier one (without).
    static const QRegularExpression ours(QStringLiteral("^\\.(.+?)(?:\\.([0-9]+))?\\.(copying|importing|saving)$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        // A name with no process id, or whose process has ended, is removed together with its
        // journal and log files, which never match the pattern themselves.
        if (!match.captured(2).isEmpty() && processAlive(match.captured(2).toLongLong()))
            continue;
        removePart(dir.filePath(name));
    }
}

} // namespace db
