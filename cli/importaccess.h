#pragma once
// tarvix-cli import-access SOURCE [--db TARGET]: the program's Access import
// from the command line. Progress goes to standard error when it is a
// terminal, the summary to standard output. Status 0 imported, 1 the target
// refused, 2 usage, 3 the source cannot be read.
#include <QStringList>

namespace cli {

inline const QString kImportAccessCommand = QStringLiteral("import-access");

// `arguments` as the program got them: the program name, the command, the rest.
int runImportAccess(const QStringList &arguments);

} // namespace cli
