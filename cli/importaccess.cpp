/*
 * Runs the Access import from the command line. The target is --db, else the path proposed beside
 * the source's absolute path. While the import runs, its progress signal redraws the terminal
 * line, and that line is cleared afterwards. The outcome then becomes the summary on standard
 * output and an exit status: kPartly when rows were short, kNoDatabase when the source was
 * refused, and kRefused otherwise.
 */
#include "cli/importaccess.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "import/accessimport.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

void importAccess(const Invocation &call)
{
    const QString source = call.words.value(0);
    // value_or takes an evaluated argument, so the proposed path is computed even when --db is
    // given.
    const QString target =
        call.optional("db").value_or(accessimport::proposedImportPath(QFileInfo(source).absoluteFilePath()));
    accessimport::AccessImport import(source, target);
    const ui::Progress line = progressLine();
    // The signal is connected only when a progress line exists.
    if (line)
        QObject::connect(&import, &accessimport::AccessImport::progress, [line](const QString &name, int done, int total) {
            line(done, total, QStringLiteral("Reading %1").arg(name));
        });
    const accessimport::Outcome outcome = import.run();
    if (line)
        std::fputs("\r\033[K", stderr);
    switch (outcome.status) {
    case accessimport::Outcome::Imported:
        writeOut((outcome.message + QLatin1Char('\n')).toUtf8());
        say(QStringLiteral("New database: %1").arg(target));
        // The new database exists and the summary has been printed, but short reads still end the
        // command with kPartly.
        if (!outcome.summary.readShort.isEmpty())
            fail(kPartly, QStringLiteral("Imported in part: %1 is damaged and the rows above could not be read from it.")
                              .arg(source));
        return;
    case accessimport::Outcome::SourceRefused:
        fail(kNoDatabase, outcome.message);
    case accessimport::Outcome::TargetRefused:
    // A refused target and a cancelled import both fall to kRefused with the import's own message.
    case accessimport::Outcome::Cancelled:
        break;
    }
    fail(kRefused, outcome.message);
}

} // namespace

QList<Command> importCommands()
{
    return {{QStringLiteral("import-access"),
             {QStringLiteral("SOURCE")},
             QStringLiteral("[--db TARGET]"),
             QStringLiteral("Imports the buildings of an Access 2000 database into a new database: --db, "
                            "else beside SOURCE with \"-imported\" before the extension. SOURCE is only read."),
             {},
             [](Context &, const Invocation &call) { importAccess(call); }}};
}

} // namespace cli
