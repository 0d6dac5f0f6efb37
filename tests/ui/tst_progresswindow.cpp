// The window of a long wait, with real widgets: work on this thread that
// tells its steps (busy between them, as the upgrade and the copy are) or
// waits in an event loop (as the import does). It shows "N of M" only once
// the work has gone on for half a second, and each way to cancel is heard by
// the very call of the progress that handled it.
#include "ui/progresswindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

constexpr qint64 kSteps = 40;

QString shownCount(const ui::ProgressWindow &window)
{
    return window.isVisible() ? window.findChild<QLabel *>("lblCount")->text() : QString();
}

// Busy work of `ms` in kSteps steps, each told; `after` looks on after each.
// Answers false once the progress did.
bool busyWork(const ui::Progress &progress, qint64 ms, const std::function<void(qint64 step, bool answer)> &after)
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 step = 1; step <= kSteps; ++step) {
        while (clock.elapsed() < ms * step / kSteps) {
        }
        const bool answer = progress(step, kSteps, QStringLiteral("Copying Oak Court"));
        after(step, answer);
        if (!answer)
            return false;
    }
    return true;
}

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownOnlyAfterHalfASecond_data()
    {
        QTest::addColumn<bool>("busy");   // busy between steps; else waiting in an event loop
        QTest::addColumn<int>("ms");      // how long the work takes
        QTest::addColumn<bool>("told");   // the work told a step
        QTest::addColumn<bool>("shown");
        QTest::newRow("busy work of 0.8 s") << true << 800 << true << true;
        QTest::newRow("busy work of 0.3 s") << true << 300 << true << false;
        QTest::newRow("waiting 0.8 s after a step") << false << 800 << true << true;
        QTest::newRow("waiting 0.3 s after a step") << false << 300 << true << false;
        QTest::newRow("waiting 0.8 s, nothing told") << false << 800 << false << false;
    }
    void shownOnlyAfterHalfASecond()
    {
        QFETCH(bool, busy);
        QFETCH(int, ms);
        QFETCH(bool, told);
        QFETCH(bool, shown);
        ui::ProgressWindow window(QStringLiteral("Upgrading the database"));
        QElapsedTimer clock;
        clock.start();
        qint64 firstShownAt = -1;
        QStringList counts;
        if (busy) {
            QVERIFY(busyWork(window.progress(), ms, [&](qint64 step, bool answer) {
                QVERIFY(answer);
                if (window.isVisible() && firstShownAt < 0)
                    firstShownAt = clock.elapsed();
                if (window.isVisible())
                    counts << shownCount(window) + QStringLiteral(" / %1").arg(step);
            }));
        } else {
            if (told)
                QVERIFY(window.progress()(1, 3, QStringLiteral("Reading Oak Court")));
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
            if (window.isVisible())
                counts << shownCount(window);
        }
        QCOMPARE(window.isVisible(), shown);
        if (!shown)
            return;
        QCOMPARE(window.windowTitle(), QStringLiteral("Upgrading the database"));
        if (busy) {
            QVERIFY2(firstShownAt >= 500, qPrintable(QString::number(firstShownAt)));
            // Each look finds a step already told, and never one older than the last look's.
            qint64 seen = 0;
            for (const QString &count : counts) {
                const QStringList parts = count.split(QLatin1Char(' '));
                QCOMPARE(parts.size(), 5); // "k of 40 / step"
                QCOMPARE(parts[2], QString::number(kSteps));
                QVERIFY2(parts[0].toLongLong() >= seen && parts[0].toLongLong() <= parts[4].toLongLong(),
                         qPrintable(counts.join(", ")));
                seen = parts[0].toLongLong();
            }
            QCOMPARE(window.findChild<QLabel *>("lblWhat")->text(), QStringLiteral("Copying Oak Court"));
        } else {
            QCOMPARE(counts, QStringList{"1 of 3"});
            QCOMPARE(window.findChild<QLabel *>("lblWhat")->text(), QStringLiteral("Reading Oak Court"));
        }
    }

    void cancelIsHeardAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("busy");
        QTest::newRow("Cancel clicked") << "click" << true;
        QTest::newRow("Esc") << "escape" << true;
        QTest::newRow("the window's close button") << "close" << true;
        QTest::newRow("Cancel clicked while waiting in an event loop") << "click" << false;
    }
    void cancelIsHeardAtOnce()
    {
        QFETCH(QString, how);
        QFETCH(bool, busy);
        ui::ProgressWindow window(QStringLiteral("Importing Buildings"));
        QSignalSpy requested(&window, &ui::ProgressWindow::cancelRequested);
        auto *button = window.findChild<QPushButton *>("cmdCancel");
        bool acted = false;
        // The person's input comes through the event queue, as from the window system.
        const auto act = [&] {
            QTimer::singleShot(0, &window, [&] {
                acted = true;
                if (how == QLatin1String("click"))
                    QTest::mouseClick(button, Qt::LeftButton);
                else if (how == QLatin1String("escape"))
                    QTest::keyClick(&window, Qt::Key_Escape);
                else
                    window.windowHandle()->close();
            });
        };
        if (busy) {
            bool queued = false;
            bool answeredWhenActed = true;
            const bool finished = busyWork(window.progress(), 3000, [&](qint64, bool answer) {
                if (acted && answeredWhenActed) {
                    answeredWhenActed = answer;
                    QVERIFY(!answer); // the very call that handled the input
                }
                if (!acted)
                    QVERIFY(answer);
                if (window.isVisible() && !queued) {
                    queued = true;
                    act();
                }
            });
            QVERIFY(acted);
            QVERIFY(!finished);
        } else {
            QVERIFY(window.progress()(1, 3, QStringLiteral("Reading Oak Court")));
            QEventLoop loop;
            connect(&window, &ui::ProgressWindow::cancelRequested, &loop, &QEventLoop::quit);
            QTimer shown;
            connect(&shown, &QTimer::timeout, &window, [&] {
                if (window.isVisible() && !acted)
                    act();
            });
            shown.start(10);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit); // a guard only
            loop.exec();
            QVERIFY(acted);
            QVERIFY(!window.progress()(2, 3, QStringLiteral("Reading Elm Row")));
        }
        QCOMPARE(requested.size(), 1);
        QVERIFY(window.cancelled());
        // Still up until the work has stopped, saying so, and not cancelled twice.
        QVERIFY(window.isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(window.findChild<QLabel *>("lblWhat")->text(), QStringLiteral("Cancelling..."));
    }
};

QTEST_MAIN(ProgressWindowTest)

#include "tst_progresswindow.moc"
