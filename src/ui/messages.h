#pragma once
// The system's messages that more than one screen shows, written once.
#include <QString>

namespace ui {

inline const QString kNoDatabase = QStringLiteral("No Data Base Available");
inline const QString kNotResponding = QStringLiteral("The Tarvix is not responding");
inline const QString kNotVerified = QStringLiteral("The Tarvix did not verify that your transmission was successful");
inline const QString kTransferred = QStringLiteral("Your data was transferred successfully");
// Back from a data screen whose edits were never sent (they are stored only
// once the controller has taken them).
inline const QString kUnsentChanges =
    QStringLiteral("Your changes have not been written to the Tarvix and will be lost. Leave this screen?");
inline const QString kTransferError = QStringLiteral("There was an error in transferring your data");

// A message with the cause beneath it, when one is known.
inline QString withCause(const QString &message, const QString &cause)
{
    return cause.isEmpty() ? message : message + QStringLiteral("\n\n") + cause;
}

} // namespace ui
