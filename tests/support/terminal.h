#pragma once
// A pseudo-terminal to stand for a person's terminal on a program's standard
// error: the program sees a terminal (isatty) and what it writes there is
// kept, byte for byte (raw mode: no newline translation).
#include <QByteArray>

#include <functional>

class QSocketNotifier;

namespace testsupport {

class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool opened() const { return m_slave >= 0; }
    // For runProgram's inChild: the child's standard error is this terminal.
    std::function<void()> asStandardError() const;
    // What was written to the terminal so far; read as it comes, so the
    // program never waits on a full terminal.
    QByteArray written();

private:
    void take();

    int m_master = -1;
    int m_slave = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_written;
};

} // namespace testsupport
