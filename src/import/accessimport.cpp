/*
 * Checks the source from its header and size, then runs the libmdb read in a forked child that
 * writes to a scratch file beside the target and reports framed values over a pipe. run waits in a
 * local event loop. Each chunk from the pipe restarts a silence timer, progress frames go out as
 * signals and the last other frame is kept, while a time-out, a malformed frame or a cancel kills
 * the child. Once the child is reaped, only a clean exit whose last frame is a seven-value Done
 * moves the scratch file to the target; every other end removes it and becomes a refusal.
 */
#include "import/accessimport.h"
#include "import/accessheader.h"
#include "import/importchild.h"
#include "db/partfile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace accessimport {

namespace {

constexpr qint64 kPageSize = 4096;

QString scratchPathFor(const QString &target) { return db::partPath(target, db::kImportingPart); }

void removeScratch(const QString &scratch) { db::removePart(scratch); }

Outcome refused(Outcome::Status status, const QString &message) { return {status, message, {}}; }

} // namespace

Outcome checkSource(const QString &source)
{
    QFile file(source);
    // isFile turns away directories and missing paths before any read.
    if (!QFileInfo(source).isFile() || !file.open(QIODevice::ReadOnly))
        return refused(Outcome::SourceRefused, why::cannotOpen(source));
    const AccessHeader header = readAccessHeader(file.read(kPageSize));
    switch (header.kind) {
    case AccessKind::NotAccess:
        return refused(Outcome::SourceRefused, why::notAccess(source));
    case AccessKind::Jet3:
        return refused(Outcome::SourceRefused, why::jet3(source));
    case AccessKind::Ace:
        return refused(Outcome::SourceRefused, why::ace(source));
    case AccessKind::Jet4:
        break;
    }
    if (header.password)
        return refused(Outcome::SourceRefused, why::password(source));
    // Jet 4 files are whole pages, and at least the header, a spare page and the catalog.
    if (file.size() < 3 * kPageSize || file.size() % kPageSize != 0)
        return refused(Outcome::SourceRefused, why::damaged(source));
    return {Outcome::Imported, QString(), {}};
}

AccessImport::AccessImport(QString source, QString target, std::chrono::milliseconds silence, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_target(std::move(target)), m_silence(silence)
{
}

// Kills a child still running when the object goes, so none outlives it.
AccessImport::~AccessImport() { cancel(); }

void AccessImport::cancel()
{
    m_cancelled = true;
    if (m_child > 0)
        ::kill(pid_t(m_child), SIGKILL);
}

Outcome AccessImport::run()
{
    m_cancelled = false;
    if (const Outcome checked = checkSource(m_source); checked.status != Outcome::Imported)
        return checked;
    // This refuses before any work is done; placePart's EEXIST below also covers a target that
    // appears meanwhile.
    if (QFileInfo::exists(m_target))
        return refused(Outcome::TargetRefused, why::targetExists(m_target));
    const QString scratch = scratchPathFor(m_target);
    // Leftover part files in the target's directory are cleared before this run's scratch name is
    // reused.
    db::removeStaleParts(QFileInfo(m_target).absolutePath());
    removeScratch(scratch);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return refused(Outcome::TargetRefused, why::targetUnwritable(m_target));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return refused(Outcome::TargetRefused, why::targetUnwritable(m_target));
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // libmdb reports damage on standard error; the parent says it once, clearly.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        ::_exit(importInChild(m_source, scratch, pipeEnds[1]));
    }
    ::close(pipeEnds[1]);
    m_child = child;
    const int readEnd = pipeEnds[0];

    std::optional<Frame> last;
    QByteArray buffer;
    bool garbled = false;
    bool hung = false;
    QEventLoop loop;
    QSocketNotifier notifier(readEnd, QSocketNotifier::Read);
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(m_silence);
    // After the kill the pipe closes, the notifier sees end of file and the loop quits; `hung`
    // then decides the outcome.
    connect(&silence, &QTimer::timeout, this, [&] {
        hung = true;
        ::kill(child, SIGKILL);
    });
    connect(&notifier, &QSocketNotifier::activated, this, [&] {
        char chunk[65536];
        const ssize_t n = ::read(readEnd, chunk, sizeof chunk);
        // An interrupted or empty read is retried at the next activation.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            notifier.setEnabled(false);
            loop.quit();
            return;
        }
        // The timer restarts on each chunk, so the silence limit counts from the last data, not
        // from the start of the import.
        silence.start();
        buffer.append(chunk, n);
        try {
            // Whole frames are taken from the front of `buffer`. A runtime_error from takeFrame
            // marks the stream garbled and kills the child.
            while (auto f = takeFrame(buffer)) {
                // Progress frames with three values are never kept, so `last` is the final frame
                // of any other kind, and that frame decides the outcome.
                if (f->type == Report::Progress && f->values.size() == 3)
                    emit progress(f->values[0].toString(), f->values[1].toInt(), f->values[2].toInt());
                else
                    last = f;
            }
        } catch (const std::runtime_error &) {
            garbled = true;
            ::kill(child, SIGKILL);
        }
    });
    silence.start();
    // A cancel that came before the loop would start kills the child without waiting for the pipe.
    if (!m_cancelled)
        loop.exec();
    else
        ::kill(child, SIGKILL);
    ::close(readEnd);
    int status = 0;
    // The child is always reaped, with EINTR retried, so no zombie is left, and its exit status is
    // read below.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    m_child = -1;

    const bool complete = !garbled && !hung && !m_cancelled && WIFEXITED(status) &&
                          WEXITSTATUS(status) == 0 && last && last->type == Report::Done &&
                          last->values.size() == 7;
    if (complete) {
        const bool placed = db::placePart(scratch, m_target);
        // errno is saved at once, before any other call can change it.
        const int linkError = errno;
        if (!placed)
            return refused(Outcome::TargetRefused, linkError == EEXIST ? why::targetExists(m_target)
                                                                       : why::targetUnwritable(m_target));
        Summary summary{last->values[0].toInt(), last->values[1].toInt(), last->values[2].toStringList(),
                        last->values[3].toStringList(), last->values.value(4).toStringList(),
                        last->values.value(5).toStringList(), last->values.value(6).toStringList()};
        return {Outcome::Imported, summaryText(summary), summary};
    }
    // Every outcome other than a complete import removes the scratch file, so no partial database
    // is left behind.
    removeScratch(scratch);
    if (m_cancelled)
        return refused(Outcome::Cancelled, why::cancelled());
    // The child's own explanation of what is wrong with the source is passed on as it stands.
    if (!garbled && !hung && last && last->type == Report::SourceError && last->values.size() == 1)
        return refused(Outcome::SourceRefused, last->values[0].toString());
    if (!garbled && !hung && last && last->type == Report::TargetError)
        return refused(Outcome::TargetRefused, why::targetUnwritable(m_target));
    // A crash, a hang or nonsense from the child: the file is what failed it.
    return refused(Outcome::SourceRefused, why::damaged(m_source));
}

} // namespace accessimport
