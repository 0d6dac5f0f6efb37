#include "program/program.h"
#include "program/allscreens.h"
#include "app/appfolder.h"
#include "app/desktopsettings.h"
#include "app/programicon.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "link/serialtrace.h"
#include "ui/qtseam.h"

namespace program {

namespace {

// --trace FILE (or TARVIX_TRACE): every byte on the line, for a field problem.
QString tracePath(const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--trace"));
    if (flag >= 0 && flag + 1 < arguments.size())
        return arguments[flag + 1];
    return qEnvironmentVariable("TARVIX_TRACE");
}

} // namespace

int runProgram(QApplication &application)
{
    QApplication::setApplicationName(QStringLiteral("Tarvix Remote Programmer"));
    QApplication::setOrganizationName(QStringLiteral("Tarvix"));
    QApplication::setWindowIcon(app::programIcon());
    QGuiApplication::setDesktopFileName(app::kDesktopId);
    // The registry ends the program when its last screen is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);

    app::setAppFolder(app::chooseAppFolder(QApplication::arguments(), QApplication::applicationDirPath()));
    app::setDatabaseChoice(app::chooseDatabase(QApplication::arguments()));
    comm::startTrace(tracePath(QApplication::arguments()));
    ui::QtSeam seam;
    ui::setSeam(&seam);

    registerAllScreens();
    app::useDesktopSettings(true);
    app::screens().show(app::ScreenId::SignOn);
    const int status = application.exec();
    app::screens().reset();
    // Database connections go before Qt's own statics do.
    app::resetSession();
    db::Database::closeAll();
    return status;
}

} // namespace program
