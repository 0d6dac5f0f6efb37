#pragma once
// A transfer timed against the line's own time at 9600 baud (10 bit times a
// character, both directions, no think time): its characters both ways, and
// its best time over the runs, so the figure is the program's and not that of
// whatever else woke up on the machine meanwhile.
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

namespace bench {

constexpr double kBaud = 9600;
// The program may add 2% to the wire's own time.
constexpr double kLineTimeBudget = 1.02;

struct Transfer {
    QString what;
    qint64 charactersOut = 0;
    qint64 charactersIn = 0;
    bool budgeted = false;
    qint64 bestNanoseconds = std::numeric_limits<qint64>::max();
    bool failed = false;

    // One run; false from `run` (the transfer did not succeed) spoils the figure.
    void measure(const std::function<bool()> &run);
    // Prints its row; false when a run failed or the best is over the budget.
    // The short transfers have no budget of their own: one late wake-up is
    // several percent of their 40 ms.
    bool report() const;
};

// The 250-tenant write and read of these list lines, their characters
// counted from the messages themselves; `way` ends their names.
struct TenantTransfers {
    Transfer write, read;
};
TenantTransfers tenantTransfers(const QStringList &lines, const QString &way);

} // namespace bench
