// tarvix-cli: the screens' work from the command line, through the same core
// functions the screens call. Messages go to standard error, data to standard
// output; the exit status says how it went.
#include "app/sessionstate.h"
#include "cli/cliseam.h"
#include "cli/commandline.h"
#include "cli/status.h"
#include "db/database.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix Remote Programmer"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvix"));
    cli::CliSeam seam;
    ui::setSeam(&seam);

    int status = cli::kDone;
    try {
        status = cli::runCommandLine(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    } catch (const cli::Failure &failure) {
        cli::say(failure.message);
        status = failure.status;
    }
    // Database connections go before Qt's own statics do.
    app::resetSession();
    db::Database::closeAll();
    return status;
}
