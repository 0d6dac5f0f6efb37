#pragma once
// Many buildings' controllers at once: each building's work runs in a worker
// thread of its own, on a line made in that thread, so its waits block only
// that thread and ControllerLink keeps one exchange at a time per line. At
// most `parallel` run together; buildings reached through the modem share
// its port and go one at a time. Each building's end is told on the thread
// that made the runner, which alone touches the database.
#include "link/controllerlink.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace fleet {

inline constexpr int kDefaultParallel = 4;
inline constexpr int kMostParallel = 16;

class Runner : public QObject {
    Q_OBJECT
public:
    // Runs on the worker's thread with its own line; asks `cancelled` between exchanges.
    using Work = std::function<void(comm::ControllerLink &line, const std::function<bool()> &cancelled)>;

    explicit Runner(int parallel, QObject *parent = nullptr);
    // Cancels and waits for the exchanges in flight to end.
    ~Runner() override;

    // In the order given; `throughModem` work waits for the modem's port.
    void add(const QString &building, bool throughModem, Work work);
    void start();
    // Work not yet begun is not begun; work in flight ends its exchange and the session.
    void cancel();
    bool cancelling() const { return m_cancel.load(); }
    int total() const { return int(m_items.size()); }
    int finishedCount() const { return m_finished; }
    bool running() const { return m_started && m_finished + m_skipped < total(); }
    // While it runs, what a window shows of it: "building N of M", or that
    // a Cancel waits for the exchanges in flight; empty once it has ended.
    QString runningText() const;
    // While it runs: `then` once every building has ended, on `context`'s
    // thread; false when nothing runs.
    bool whenEnded(QObject *context, std::function<void()> then);

Q_SIGNALS:
    void begun(int index, const QString &building);
    // The work's results (captured by it) may be read now.
    void finished(int index, const QString &building);
    // Not begun because of a cancel.
    void skipped(int index, const QString &building);
    void allFinished();

private:
    struct Item {
        QString building;
        bool throughModem = false;
        Work work;
        enum class State { Waiting, Running, Done } state = State::Waiting;
    };
    void launchMore();
    void launch(int index);
    void ended(int index, QThread *thread);

    std::vector<Item> m_items;
    int m_parallel;
    int m_running = 0;
    int m_finished = 0;
    int m_skipped = 0;
    bool m_modemBusy = false;
    bool m_started = false;
    bool m_told = false;
    std::vector<QThread *> m_threads;
    std::shared_ptr<std::atomic_bool> m_cancelFlag = std::make_shared<std::atomic_bool>(false);
    std::atomic_bool &m_cancel = *m_cancelFlag;
};

// The --parallel or setting value held to 1..16; the default for anything unreadable.
int parallelOf(const QString &text, bool *ok = nullptr);

// How many at once when none is asked for: the setting kept in the
// application folder (tarvix.ini), the windows' and tarvix-cli's alike.
int savedParallel(const QString &appFolder);
// Keeps `parallel` (held to 1..16); false when the file could not be written.
bool saveParallel(const QString &appFolder, int parallel);

} // namespace fleet
