#pragma once
// The rows of the one table scripts/bench prints. Each benchmark program
// writes its rows to standard output, tab-separated after the word "row":
// benchmark, measured, limit, ratio (measured over limit), and "pass",
// "over" or "info" for a figure without a budget. Everything else a
// benchmark says goes to standard error.
#include <QString>
#include <QTextStream>

#include <optional>

namespace bench {

inline QTextStream &detail()
{
    static QTextStream err(stderr);
    return err;
}

// Prints the row; returns false only for a figure over its budget.
inline bool row(const QString &benchmark, const QString &measured, const QString &limit,
                std::optional<double> ratio)
{
    static QTextStream out(stdout);
    const QString verdict = !ratio ? QStringLiteral("info") : *ratio <= 1.0 ? QStringLiteral("pass") : QStringLiteral("over");
    out << "row\t" << benchmark << '\t' << measured << '\t' << (limit.isEmpty() ? QStringLiteral("–") : limit) << '\t'
        << (ratio ? QString::number(*ratio, 'f', 3) : QStringLiteral("–")) << '\t' << verdict << '\n';
    out.flush();
    return !ratio || *ratio <= 1.0;
}

inline QString milliseconds(double ms)
{
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', ms < 1 ? 3 : 1);
}

// A time against a budget in milliseconds.
inline bool timeRow(const QString &benchmark, double measuredMs, double budgetMs)
{
    return row(benchmark, milliseconds(measuredMs), QStringLiteral("< ") + milliseconds(budgetMs),
               measuredMs / budgetMs);
}

// What a progress watcher (bench/support/watching.h) adds to a wait: its own
// time inside the work's longest watched run, within 2 % of that run. The
// whole runs with and without it are shown too, but a run of a few seconds
// moves by more than 2 % between two runs on a shared machine, so the
// verdict goes by the watcher's own clock.
inline bool progressRow(const QString &work, double withMs, double withoutMs, qint64 steps, double watcherMs)
{
    const double share = withMs > 0 ? watcherMs / withMs : 0.0;
    return row(QStringLiteral("%1, what telling %2 steps adds").arg(work).arg(steps),
               QStringLiteral("%1 % (%2 in the watcher; whole runs %3 watched, %4 not)")
                   .arg(100 * share, 0, 'f', 3)
                   .arg(milliseconds(watcherMs), milliseconds(withMs), milliseconds(withoutMs)),
               QStringLiteral("2 %"), share / 0.02);
}
} // namespace bench
