/*
 * Runs a child program under a local event loop that is quit by the finish signal, by a start
 * error or by the single-shot guard, so whichever comes first ends the wait. The process state
 * afterwards tells these apart.
 */
#include "support/programrun.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace testsupport {

ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &environment,
                      std::chrono::milliseconds patience, const std::function<void()> &inChild)
{
    QProcess process;
    // The modifier runs in the forked child before exec, for example the dup2 from
    // Terminal::asStandardError.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(patience);
    process.start();
    loop.exec();
    ProgramRun run;
    // Still running means the guard fired: the child is killed, status stays -1 and only err is
    // set.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        run.err = QStringLiteral("<hung>");
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace testsupport
