#pragma once
// One tarvix-cli command: its name, its arguments, its own options and what
// it does. A family of commands lives in one file and returns its commands
// from a function listed in commands.cpp; --help and the checks on options
// and arguments come from these declarations.
#include "cli/context.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <functional>

namespace cli {

// What a command is handed: its arguments after its name, and its options.
struct Invocation {
    const QCommandLineParser &parser;
    QStringList words;

    bool has(const QString &option) const { return parser.isSet(option); }
    QString value(const QString &option) const { return parser.value(option); }
    std::optional<QString> optional(const QString &option) const
    {
        return has(option) ? std::optional(value(option)) : std::nullopt;
    }
};

struct Command {
    QString name;
    QStringList arguments;  // one name per word, as usage shows them: "settings|codes|tenants", "BUILDING";
                            // "[BUILDING]" may be left out, "[BUILDING...]" given any number of times
    QString optionsUsage;   // how usage shows the command's own options: "[-o FILE]"
    QString summary;        // one line for the command's --help
    QList<QCommandLineOption> options;
    std::function<void(Context &, const Invocation &)> run;
};

// The families.
QList<Command> buildingCommands();
QList<Command> dataCommands();
QList<Command> controllerCommands();
QList<Command> importCommands();
QList<Command> compareCommands();
QList<Command> historyCommands();
QList<Command> copyCommands();
QList<Command> fleetCommands();

// Every command, in the order usage lists them.
const QList<Command> &allCommands();

} // namespace cli
