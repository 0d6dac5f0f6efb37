// copy-database: a building database moved onto a server, or back into a file.
#include "cli/command.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "db/copydatabase.h"
#include "db/sql.h"

namespace cli {

namespace {

// Takes the source from the first word and the destination from the second, in the FROM TO order
// the command declares below.
void copyDatabase(Context &, const Invocation &call)
{
    try {
        // The counts in the result are only reported here; progressLine supplies the progress
        // display for the copy.
        const db::CopyResult copied = db::copyDatabase(call.words[0], call.words[1], progressLine());
        say(QStringLiteral("Copied %1 tables, %2 rows").arg(copied.tables).arg(copied.rows));
    } catch (const db::FileRefused &refused) {
        // A refused file is reported with the message it carries, under the refused status.
        fail(kRefused, refused.message());
    } catch (const db::DbError &error) {
        // Any other database error is reported through failNoDatabase.
        failNoDatabase(error);
    }
}

} // namespace

// The one entry holds the name, two argument words, an empty options text, the help and the
// handler.
QList<Command> copyCommands()
{
    return {{QStringLiteral("copy-database"),
             {QStringLiteral("FROM"), QStringLiteral("TO")},
             QString(),
             QStringLiteral("Copies every table of the building database FROM, in order, into TO: a new file, or a "
                            "server database (postgresql://USER@HOST[:PORT]/DBNAME) holding no buildings yet."),
             {},
             copyDatabase}};
}

} // namespace cli
