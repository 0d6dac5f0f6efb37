#pragma once
// The import's child side: reads the Access file through libmdb and writes the
// new database, reporting to the parent over a pipe. Each report is one frame:
// a type byte, a 4-byte little-endian length, then a QDataStream of values.
#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

namespace accessimport {

enum class Report : char {
    Progress = 'P',     // name, done, total
    SourceError = 'E',  // message
    TargetError = 'T',  // message
    Done = 'S',         // buildings, tenants, no settings, no special codes
};

QByteArray frame(Report type, const QVariantList &values);

struct Frame {
    Report type;
    QVariantList values;
};
// Takes one whole frame off the front of `buffer`; empty while it is not all
// there. A frame that makes no sense throws std::runtime_error.
std::optional<Frame> takeFrame(QByteArray &buffer);

// Runs in the child; returns its exit status (0 when the import is complete
// and committed). Writes reports to `fd`.
int importInChild(const QString &source, const QString &scratch, int fd);

} // namespace accessimport
