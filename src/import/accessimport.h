#pragma once
// Importing an Access 2000 building database into a new database of ours.
// The Access file is only read, and through libmdb only in a child process,
// so a damaged file that crashes or hangs libmdb costs that child, never the
// program. The new file is written under a scratch name beside the target and
// renamed into place only once the import is complete: a failure, a cancel or
// a crash leaves no file behind. Called from the user-interface thread; run()
// waits in a local event loop, so a progress window keeps painting and its
// Cancel is heard.
#include "import/importrules.h"

#include <QObject>
#include <QString>

#include <chrono>

namespace accessimport {

// Longest silence of the reading child before it is taken as hung.
constexpr std::chrono::seconds kReadSilence{20};

struct Outcome {
    enum Status { Imported, SourceRefused, TargetRefused, Cancelled };
    Status status = SourceRefused;
    QString message; // the summary when imported, else why not
    Summary summary;
};

class AccessImport final : public QObject {
    Q_OBJECT
public:
    // `silence`: how long the reading child may say nothing before it is
    // taken as hung (shorter only where a harness has its own time-out).
    AccessImport(QString source, QString target, std::chrono::milliseconds silence = kReadSilence,
                 QObject *parent = nullptr);
    ~AccessImport() override;

    Outcome run();

public Q_SLOTS:
    // Stops the import; run() then returns Cancelled and no file is made.
    void cancel();

Q_SIGNALS:
    // Step `done` of `total` has started: a building (or a table of none).
    void progress(const QString &name, int done, int total);

private:
    QString m_source;
    QString m_target;
    std::chrono::milliseconds m_silence;
    qint64 m_child = -1;
    bool m_cancelled = false;
};

// The screens' and the command line's check before offering an import.
Outcome checkSource(const QString &source);

} // namespace accessimport
