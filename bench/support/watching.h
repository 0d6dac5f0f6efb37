#pragma once
// A watcher for the rows that hold a wait's progress to its budget: at every
// step it does what the command line's progress line does at most, the
// "N of M" text made afresh, and it never asks to stop. The work tells it
// as it would tell a person.
#include "cli/progress.h"

#include <chrono>
#include <memory>

namespace bench {

struct Watching {
    // Steps told and characters of text made: what the watcher did.
    std::shared_ptr<qint64> steps = std::make_shared<qint64>(0);
    std::shared_ptr<qint64> characters = std::make_shared<qint64>(0);
    // Time spent inside the watcher, by its own clock.
    std::shared_ptr<qint64> nanoseconds = std::make_shared<qint64>(0);

    double milliseconds() const { return double(*nanoseconds) / 1e6; }

    ui::Progress progress() const
    {
        return [steps = steps, characters = characters, nanoseconds = nanoseconds](qint64 done, qint64 total,
                                                                                   const QString &what) {
            const auto begun = std::chrono::steady_clock::now();
            ++*steps;
            *characters += cli::progressText(done, total, what).size();
            *nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begun)
                                .count();
            return true;
        };
    }
};

} // namespace bench
