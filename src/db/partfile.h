#pragma once
// A file made whole under a temporary name beside its final one, then put in
// place: "<folder>/.<name>.<process>.<kind>". A program killed half-way
// leaves only such a hidden part, which the next start removes once the
// process that made it is gone.
#include <QString>

namespace db {

inline const QString kCopyingPart = QStringLiteral("copying");
inline const QString kImportingPart = QStringLiteral("importing");
inline const QString kSavingPart = QStringLiteral("saving");

QString partPath(const QString &target, const QString &kind);
// The part and the engine's files beside it (journal, write-ahead log).
void removePart(const QString &part);
// Puts a finished part in place under `target`; never replaces a file made
// meanwhile. False (errno set) when it could not, the part then removed.
bool placePart(const QString &part, const QString &target);
// Removes the parts in `folder` whose making process has ended.
void removeStaleParts(const QString &folder);

} // namespace db
