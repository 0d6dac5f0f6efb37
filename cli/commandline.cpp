/*
 * Reads tarvix-cli's command line in two passes and runs the command it names. The first pass uses
 * every option any command declares, only to find the command word and to handle --version and a
 * bare --help. The second pass uses just the global options and that command's own. A known option
 * that belongs to another command is therefore reported as "does not go with" rather than unknown.
 * Usage and each command's help are built from the Command declarations that allCommands gathers
 * once. After the argument count and repeated values are checked, the quiet flag and the upgrade
 * progress are set, a Context is built and the command runs.
 */
#include "cli/commandline.h"

#include "app/commandline.h"
#include "cli/command.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "db/upgrade.h"

#include <QSet>

namespace cli {

const QList<Command> &allCommands()
{
    // Built once, on the first call, and kept for the life of the program; the families are
    // appended in the order usage lists them.
    static const QList<Command> commands = [] {
        QList<Command> all;
        all << buildingCommands() << dataCommands() << controllerCommands() << importCommands()
            << compareCommands() << historyCommands() << copyCommands() << fleetCommands();
        return all;
    }();
    return commands;
}

namespace {

const QList<QCommandLineOption> &globalOptions()
{
    // Each name here must match the names in kGlobalUsage and in globalsOf, since those two spell
    // them out again.
    static const QList<QCommandLineOption> options{
        {"app-dir", "The application folder: setup.txt, the default database, Saved.", "DIR"},
        {"db", "The building database to use instead of the default one: a file, or postgresql://USER@HOST[:PORT]/DBNAME.", "FILE"},
        {"port", "The comm port number, 1 to 32767, instead of setup.txt's.", "N"},
        {"trace", "Record every byte on the line in FILE.", "FILE"},
        {"quiet", "No progress line on standard error during long waits."},
        {{"h", "help"}, "Show this help, or a command's own with COMMAND --help."},
        {"version", "Show the version."},
    };
    return options;
}

const QString kGlobalUsage = QStringLiteral("[--app-dir DIR] [--db FILE] [--port N] [--trace FILE] [--quiet]");

// A one-letter name gets one dash and any longer name gets two: "o" becomes "-o", "app-dir"
// becomes "--app-dir".
QString dashed(const QString &name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// Joins the name, each argument word and, only when it is not empty, the options usage with single
// spaces.
QString commandLine(const Command &c)
{
    QStringList parts{c.name};
    parts << c.arguments;
    if (!c.optionsUsage.isEmpty())
        parts << c.optionsUsage;
    return parts.join(QLatin1Char(' '));
}

// Every option any command knows: a name outside it is unknown, a name inside
// it but not the command's own "does not go with" the command.
QList<QCommandLineOption> everyOption()
{
    // Several commands declare the same options, such as the line options. Only the first
    // declaration of each first name is kept, because the parser refuses a name that clashes with
    // one added before.
    QList<QCommandLineOption> options = globalOptions();
    QSet<QString> seen;
    for (const Command &c : allCommands())
        for (const QCommandLineOption &o : c.options)
            if (!seen.contains(o.names().first())) {
                seen.insert(o.names().first());
                options << o;
            }
    return options;
}

void parseOrFail(QCommandLineParser &parser, const QStringList &arguments, const QString &command)
{
    // Options may follow the command word and its arguments, so "compare WORD BUILDING --modem N"
    // parses.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    if (parser.parse(arguments))
        return;
    // Unknown names are empty for other errors, such as an option missing its value, and those get
    // the parser's own text.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        fail(kUsage, parser.errorText());
    // An empty command marks the first pass, where every option is known, so the name belongs to
    // no command at all.
    if (command.isEmpty())
        fail(kUsage, QStringLiteral("unknown option %1").arg(dashed(unknown.first())));
    fail(kUsage, QStringLiteral("%1 does not go with %2").arg(dashed(unknown.first()), command));
}

QString optionsText(const QList<QCommandLineOption> &options)
{
    QString text = QStringLiteral("\noptions:\n");
    for (const QCommandLineOption &o : options) {
        // The last name is used, so the help entry shows "--help" rather than "-h"; the left
        // column is padded to 26 characters.
        QString left = QStringLiteral("  ") + dashed(o.names().last());
        if (!o.valueName().isEmpty())
            left += QLatin1Char(' ') + o.valueName();
        text += left.leftJustified(26) + QLatin1Char(' ') + o.description() + QLatin1Char('\n');
    }
    return text;
}

QString commandHelp(const Command &c)
{
    // The command's own options are listed first, then the global ones, then the exit-status text.
    QString text = QStringLiteral("usage: tarvix-cli %1 %2\n%3\n").arg(kGlobalUsage, commandLine(c), c.summary);
    QList<QCommandLineOption> options = c.options;
    options << globalOptions();
    return text + optionsText(options) + QLatin1Char('\n') + kStatusText;
}

GlobalOptions globalsOf(const QCommandLineParser &parser)
{
    // An option not given stays empty, so Context can fall back to setup.txt or the default.
    auto given = [&parser](const QString &name) {
        return parser.isSet(name) ? std::optional(parser.value(name)) : std::nullopt;
    };
    return {given("app-dir"), given("db"), given("port"), given("trace")};
}

} // namespace

QString usageText()
{
    QString text = QStringLiteral("usage: tarvix-cli %1 COMMAND ...\n").arg(kGlobalUsage);
    for (const Command &c : allCommands())
        text += QStringLiteral("  ") + commandLine(c) + QLatin1Char('\n');
    return text + kStatusText;
}

int runCommandLine(const QStringList &arguments, const QString &executableFolder)
{
    // First only to find the command's name among the words.
    QCommandLineParser any;
    // The first pass accepts every option, so the only parse errors here are truly unknown names
    // or malformed values.
    any.addOptions(everyOption());
    parseOrFail(any, arguments, QString());
    // --version wins over everything else, even when a command word is given.
    if (any.isSet("version")) {
        writeOut(app::versionLine(QStringLiteral("tarvix-cli")).toUtf8());
        return kDone;
    }
    const QStringList words = any.positionalArguments();
    // With no command word, --help prints usage, the global options and the environment help;
    // otherwise the usage text ends the run as a usage error.
    if (words.isEmpty()) {
        if (any.isSet("help")) {
            writeOut((usageText() + optionsText(globalOptions()) + QLatin1Char('\n') + app::environmentHelp()).toUtf8());
            return kDone;
        }
        fail(kUsage, usageText());
    }
    // The match is on the exact name, so the command word is case-sensitive.
    const auto command = std::find_if(allCommands().begin(), allCommands().end(),
                                      [&](const Command &c) { return c.name == words.first(); });
    if (command == allCommands().end())
        fail(kUsage, QStringLiteral("unknown command \"%1\"\n").arg(words.first()) + usageText());

    QCommandLineParser parser;
    parser.addOptions(globalOptions());
    parser.addOptions(command->options);
    // This parse fails on any option the named command does not declare.
    parseOrFail(parser, arguments, command->name);
    if (parser.isSet("help")) {
        writeOut(commandHelp(*command).toUtf8());
        return kDone;
    }
    // An option whose values list holds more than one entry fails; for example, "--port 1 --port
    // 2" fails with "--port is given twice".
    for (const QString &name : parser.optionNames())
        if (parser.values(name).size() > 1)
            fail(kUsage, QStringLiteral("%1 is given twice").arg(dashed(name)));
    // The first positional word is the command name, so mid(1) leaves only the command's
    // arguments.
    const Invocation call{parser, parser.positionalArguments().mid(1)};
    // An argument shown in brackets ("[BUILDING]") may be left out.
    const auto required = std::count_if(command->arguments.begin(), command->arguments.end(),
                                        [](const QString &a) { return !a.startsWith(QLatin1Char('[')); });
    // The last argument ending in "..." takes any number of words.
    const bool many = !command->arguments.isEmpty() && command->arguments.last().endsWith(QLatin1String("...]"));
    // The message gives the number of declared argument words, including optional ones.
    if (call.words.size() < required || (!many && call.words.size() > command->arguments.size()))
        fail(kUsage, QStringLiteral("%1 takes %2 argument(s)\n").arg(command->name).arg(command->arguments.size()) +
                         usageText());

    setQuiet(parser.isSet("quiet"));
    // A file of the earlier layout is upgraded wherever it is first opened.
    db::setUpgradeProgress(progressLine());
    // Building the Context resolves the folder, database, port and trace, and may itself end the
    // command with a usage error.
    Context context(globalsOf(parser), executableFolder);
    command->run(context, call);
    // A command that fails ends through fail, so reaching this line means it succeeded.
    return kDone;
}

} // namespace cli
