#pragma once
// How a command ends: its exit status and the message for standard error.
// Every status the tool can return is declared here, and nowhere else.
#include <QString>

namespace cli {

enum Status { kDone = 0, kRefused = 1, kUsage = 2, kNoDatabase = 3, kNoController = 4, kDiffer = 5, kPartly = 6 };

// The exit statuses as --help and the manual list them.
inline const QString kStatusText = QStringLiteral(
    "exit status: 0 done, 1 refused or not verified, 2 usage, 3 no usable database,\n"
    "4 controller not responding, 5 the controller differs from the database (compare)\n"
    "6 partly done: some of the data could not be read (import-access of a damaged file)\n");

inline const QString kNoDatabaseText = QStringLiteral("No Data Base Available");
inline const QString kNotResponding = QStringLiteral("The Tarvix is not responding");
inline const QString kTransferred = QStringLiteral("Your data was transferred successfully");
inline const QString kNotVerified =
    QStringLiteral("The Tarvix did not verify that your transmission was successful");

// Thrown to end a command early; main turns it into the message and the status.
struct Failure {
    int status;
    QString message;
};

[[noreturn]] void fail(int status, const QString &message);

// A line on standard error.
void say(const QString &text);

} // namespace cli
