#pragma once
// tarvix-cli's command line: the global options, the usage built from the
// commands' own declarations, and the dispatch to the command named.
#include <QStringList>

namespace cli {

// Runs the command `arguments` name (arguments[0] is the program) and
// returns the exit status; messages have gone to standard error.
int runCommandLine(const QStringList &arguments, const QString &executableFolder);

QString usageText();

} // namespace cli
