#pragma once
// The options every program answers at once, before it needs a display, a
// database or a line: --help and --version.
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

enum class InfoRequest { None, Help, Version };

// The first of -h, --help or --version among the arguments (the first one is
// the program); the word after an option of valuedOptions is its value, and
// "--" ends the options, so "--app-dir --help" names a folder.
InfoRequest infoRequest(const QStringList &arguments, const QStringList &valuedOptions);

// "tarvix-cli (Tarvix Remote Programmer) 2.0.2" and a line end.
QString versionLine(const QString &program);

// The environment variables the programs read, for the end of a --help text.
QString environmentHelp();

// The graphical program's --help: its options and the environment.
QString programHelpText();

// For the graphical program's main(), before its application object exists:
// prints the help or the version to standard output and gives the exit
// status; nothing when neither was asked for.
std::optional<int> answerInfoRequest(int argc, char **argv);

} // namespace app
