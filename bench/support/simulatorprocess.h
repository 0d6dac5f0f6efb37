#pragma once
// A controller simulator in its own process, so its pacing never shares a
// thread with the program being measured; its first line of output names its
// device (or its address, with --tcp). It ends with the benchmark, however
// the benchmark ends, so no paced simulator is left holding a core.
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace bench {

class SimulatorProcess {
public:
    SimulatorProcess(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
            if (m_process.canReadLine())
                loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!m_process.canReadLine())
            loop.exec();
        device = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~SimulatorProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }
    QString device;

private:
    QProcess m_process;
};

} // namespace bench
