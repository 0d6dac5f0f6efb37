#include "cli/importaccess.h"
#include "import/accessimport.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

enum Status { kDone = 0, kRefused = 1, kUsage = 2, kSourceUnreadable = 3 };

void put(std::FILE *stream, const QString &text) { std::fputs(text.toUtf8().constData(), stream); }

} // namespace

int runImportAccess(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Imports the buildings of an Access 2000 database into a new database."));
    parser.addPositionalArgument(kImportAccessCommand, QStringLiteral("The command."));
    parser.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("The Access file; it is only read."));
    const QCommandLineOption target(QStringLiteral("db"),
                                    QStringLiteral("The new database (default: beside SOURCE, \"-imported\")."),
                                    QStringLiteral("TARGET"));
    parser.addOption(target);
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(arguments)) {
        put(stderr, parser.errorText() + QLatin1Char('\n'));
        return kUsage;
    }
    if (parser.isSet(help)) {
        put(stdout, parser.helpText());
        return kDone;
    }
    const QStringList words = parser.positionalArguments();
    if (words.size() != 2 || words[0] != kImportAccessCommand) {
        put(stderr, QStringLiteral("usage: tarvix-cli import-access SOURCE [--db TARGET]\n"));
        return kUsage;
    }
    const QString source = words[1];
    const QString targetPath =
        parser.isSet(target) ? parser.value(target) : accessimport::proposedImportPath(QFileInfo(source).absoluteFilePath());

    accessimport::AccessImport import(source, targetPath);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal) {
        QObject::connect(&import, &accessimport::AccessImport::progress,
                         [](const QString &name, int done, int total) {
                             put(stderr, QStringLiteral("\r\033[KReading %1 (%2 of %3)").arg(name).arg(done).arg(total));
                         });
    }
    const accessimport::Outcome outcome = import.run();
    if (terminal)
        put(stderr, QStringLiteral("\r\033[K"));
    switch (outcome.status) {
    case accessimport::Outcome::Imported:
        put(stdout, outcome.message + QLatin1Char('\n'));
        put(stderr, QStringLiteral("New database: %1\n").arg(targetPath));
        return kDone;
    case accessimport::Outcome::SourceRefused:
        put(stderr, outcome.message + QLatin1Char('\n'));
        return kSourceUnreadable;
    case accessimport::Outcome::TargetRefused:
    case accessimport::Outcome::Cancelled:
        put(stderr, outcome.message + QLatin1Char('\n'));
        return kRefused;
    }
    return kRefused;
}

} // namespace cli
