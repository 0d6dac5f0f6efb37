// The program's start-up and memory with a large database: the time from
// process start to the building screen shown, less the sign-on's own 2000 ms,
// and the peak resident memory once the building screen and then each data
// screen of the last building (250 tenants) have been shown.
// Budgets: under 300 ms; under 80 MB.
//   bench_startup [BUILDINGS]
// It runs itself with --child for each measurement: the child is the program,
// started through the same function as the program's own main, offscreen.
#include "app/appfolder.h"
#include "app/frmsignon.h"
#include "program/program.h"
#include "app/screens.h"
#include "support/benchtable.h"
#include "support/largedatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 5;
constexpr int kChildTimeoutMs = 60000;

// Peak resident memory of this process so far, in kB.
qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// In the child: says "shown" the moment the building screen is shown, then
// walks to each data screen of the last building and says its peak memory.
class Watcher : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *screen = qobject_cast<app::Screen *>(watched);
        if (!m_signOnShown && event->type() == QEvent::Show && screen && screen->screenId() == app::ScreenId::SignOn) {
            m_signOnShown = true;
            std::printf("signon\n");
            std::fflush(stdout);
        }
        if (!m_shown && event->type() == QEvent::Show && screen && screen->screenId() == app::ScreenId::BldgSelect) {
            m_shown = true;
            std::printf("shown\n");
            std::fflush(stdout);
            QTimer::singleShot(0, this, &Watcher::visitDataScreens);
        }
        return false;
    }

private:
    void visitDataScreens()
    {
        app::Screen *buildings = app::screens().find(app::ScreenId::BldgSelect);
        auto *list = buildings->findChild<QListWidget *>(QStringLiteral("lstLocation"));
        list->setCurrentRow(list->count() - 1);
        buildings->findChild<QPushButton *>(QStringLiteral("cmdNext"))->click();
        app::screens().show(app::ScreenId::Settings);
        app::screens().show(app::ScreenId::SpecialCodes);
        QCoreApplication::processEvents();
        std::printf("peak %lld\n", peakMemoryKb());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
    bool m_signOnShown = false;
    bool m_shown = false;
};

int runChild(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Watcher watcher;
    application.installEventFilter(&watcher);
    return program::runProgram(application);
}

struct Run {
    double signOnMs = -1;
    double shownMs = -1;
    qint64 peakKb = -1;
};

Run runOnce(const QString &appFolder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.warning=false"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run run;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("--app-dir"), appFolder});
    while (child.waitForReadyRead(kChildTimeoutMs)) {
        while (child.canReadLine()) {
            const QString line = QString::fromLatin1(child.readLine()).trimmed();
            if (line == QLatin1String("signon"))
                run.signOnMs = clock.nsecsElapsed() / 1e6;
            else if (line == QLatin1String("shown"))
                run.shownMs = clock.nsecsElapsed() / 1e6;
            else if (line.startsWith(QLatin1String("peak ")))
                run.peakKb = line.mid(5).toLongLong();
        }
        if (run.peakKb >= 0)
            break;
    }
    if (!child.waitForFinished(kChildTimeoutMs))
        child.kill();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    QCoreApplication application(argc, argv);
    const int buildings = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const QString kept = bench::largeDatabase(buildings);
    QTemporaryDir folder;
    if (!QFile::copy(kept, folder.filePath(app::kDefaultDatabaseName)))
        qFatal("cannot copy the database");

    std::vector<double> startUps;
    qint64 peakKb = 0;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = runOnce(folder.path());
        if (run.shownMs < 0 || run.peakKb < 0) {
            bench::detail() << "the program did not reach its data screens\n";
            return 1;
        }
        startUps.push_back(run.shownMs - app::frmSignOn::kSignOnMilliseconds);
        peakKb = std::max(peakKb, run.peakKb);
        bench::detail() << "run " << i + 1 << ": sign-on after " << run.signOnMs << " ms, building screen after "
                        << run.shownMs << " ms, peak "
                        << run.peakKb / 1024 << " MB\n";
        bench::detail().flush();
    }
    std::sort(startUps.begin(), startUps.end());
    bool within = bench::timeRow(QStringLiteral("start-up to the building screen, less the sign-on's 2000 ms"),
                                 startUps[startUps.size() / 2], 300);
    const double peakMb = peakKb / 1024.0;
    within &= bench::row(QStringLiteral("peak memory, building screen and each data screen"),
                         QStringLiteral("%1 MB").arg(peakMb, 0, 'f', 1), QStringLiteral("< 80 MB"), peakMb / 80);
    return within ? 0 : 1;
}
