/*
 * Reruns one test function as nobody, and only when the effective user is root; anyone else gets
 * nullopt. The binary is copied into a fresh temporary folder that others may enter, and the child
 * starts there through setpriv with HOME at /tmp and no runtime folder. The child's merged output
 * is copied to this process's standard output. A failed setup, a two-minute timeout or a crash
 * each give -1; otherwise the result is the child's exit code.
 */
#include "support/unprivileged.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace testsupport {

std::optional<int> rerunUnprivileged(const char *testFunction)
{
    if (::geteuid() != 0)
        return std::nullopt;
    // The build tree may sit where "nobody" cannot reach (a home folder), so
    // the binary runs from a copy of its own.
    QTemporaryDir place;
    const QString copy = place.filePath(QStringLiteral("test"));
    if (!place.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copy) ||
        !QFile::setPermissions(place.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::ExeOther) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther))
        return -1;
    QProcess child;
    child.setWorkingDirectory(place.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                 QStringLiteral("--"), copy, QString::fromLatin1(testFunction)});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    const QByteArray output = child.readAll();
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace testsupport
