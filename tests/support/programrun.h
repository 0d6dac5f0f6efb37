#pragma once
// Runs one of our programs to its end while this thread's event loop keeps
// serving (a simulator in the test, a server front): a blocking wait would
// starve them. A guard ends a run that hangs, which then reads "<hung>".
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace testsupport {

struct ProgramRun {
    int status = -1; // -2: the program crashed
    QString out;
    QString err;
};

ProgramRun runProgram(const QString &program, const QStringList &args,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                      std::chrono::milliseconds patience = std::chrono::minutes(1),
                      const std::function<void()> &inChild = {});

} // namespace testsupport
