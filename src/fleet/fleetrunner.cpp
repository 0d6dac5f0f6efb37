/*
 * Runs queued per-building work in worker threads, at most the parallel limit at once and never
 * two modem items together. start and every thread's end go through launchMore, which launches
 * waiting items front to back. Each end is queued back to the runner's thread, where ended frees
 * the slot and the modem. A shared atomic flag carries a cancel into the workers.
 */
#include "fleet/fleetrunner.h"

#include "app/databasechoice.h"

#include <QThread>

#include <algorithm>

namespace fleet {

namespace {
const QString kParallelKey = QStringLiteral("Fleet/Parallel");
}

Runner::Runner(int parallel, QObject *parent)
    : QObject(parent), m_parallel(std::clamp(parallel, 1, kMostParallel))
{
}

Runner::~Runner()
{
    // Set before waiting so workers polling cancelled end their exchange; each QThread is joined
    // before it is deleted.
    m_cancel = true;
    for (QThread *thread : m_threads) {
        thread->wait();
        delete thread;
    }
}

void Runner::add(const QString &building, bool throughModem, Work work)
{
    m_items.push_back({building, throughModem, std::move(work)});
}

void Runner::start()
{
    m_started = true;
    launchMore();
}

void Runner::cancel()
{
    m_cancel = true;
    // Waiting items become Done and count as skipped, so running() and the allFinished test treat
    // them as ended.
    for (int i = 0; i < total(); ++i)
        if (m_items[size_t(i)].state == Item::State::Waiting) {
            m_items[size_t(i)].state = Item::State::Done;
            ++m_skipped;
            Q_EMIT skipped(i, m_items[size_t(i)].building);
        }
    launchMore();
}

void Runner::launchMore()
{
    // Earlier items go first; a modem item behind a busy modem is passed over, so later network
    // items may start ahead of it.
    for (int i = 0; i < total() && m_running < m_parallel && !m_cancel; ++i) {
        Item &item = m_items[size_t(i)];
        if (item.state != Item::State::Waiting || (item.throughModem && m_modemBusy))
            continue;
        launch(i);
    }
    // m_told makes allFinished fire once. With no items added, start emits it at once.
    if (m_running == 0 && m_finished + m_skipped == total() && !m_told) {
        m_told = true;
        Q_EMIT allFinished();
    }
}

void Runner::launch(int index)
{
    Item &item = m_items[size_t(index)];
    item.state = Item::State::Running;
    ++m_running;
    if (item.throughModem)
        m_modemBusy = true;
    // The line is made, used and destroyed in the worker thread: its sockets
    // and timers belong to that thread's event loop.
    QThread *thread = QThread::create([work = item.work, flag = m_cancelFlag] {
        comm::ControllerLink line;
        work(line, [flag] { return flag->load(); });
    });
    m_threads.push_back(thread);
    // Queued, so ended runs on the runner's thread, where the items and counters live.
    connect(thread, &QThread::finished, this, [this, index, thread] { ended(index, thread); }, Qt::QueuedConnection);
    Q_EMIT begun(index, item.building);
    thread->start();
}

void Runner::ended(int index, QThread *thread)
{
    // Waits until the thread has fully returned before it is deleted.
    thread->wait();
    m_threads.erase(std::find(m_threads.begin(), m_threads.end(), thread));
    delete thread;
    Item &item = m_items[size_t(index)];
    item.state = Item::State::Done;
    // Dropping the work releases what it captured, such as shared results.
    item.work = {};
    if (item.throughModem)
        m_modemBusy = false;
    --m_running;
    ++m_finished;
    Q_EMIT finished(index, item.building);
    launchMore();
}

int parallelOf(const QString &text, bool *ok)
{
    bool read = false;
    // For example " 8 " gives 8, while "0", "17" or "x" give kDefaultParallel with ok false.
    const int n = text.trimmed().toInt(&read);
    const bool good = read && n >= 1 && n <= kMostParallel;
    if (ok)
        *ok = good;
    return good ? n : kDefaultParallel;
}

int savedParallel(const QString &appFolder) { return parallelOf(app::folderSetting(appFolder, kParallelKey)); }

bool saveParallel(const QString &appFolder, int parallel)
{
    return app::keepFolderSetting(appFolder, kParallelKey, QString::number(std::clamp(parallel, 1, kMostParallel)));
}

QString Runner::runningText() const
{
    if (!running())
        return QString();
    if (cancelling())
        return QStringLiteral("Cancelling: finishing the exchanges in progress...");
    // m_finished + 1 names the next building to end, held to total so the count never passes it.
    return QStringLiteral("building %1 of %2").arg(std::min(m_finished + 1, total())).arg(total());
}

bool Runner::whenEnded(QObject *context, std::function<void()> then)
{
    if (!running())
        return false;
    connect(this, &Runner::allFinished, context, std::move(then));
    return true;
}

} // namespace fleet
