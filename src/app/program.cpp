#include "app/program.h"
#include "app/allscreens.h"
#include "app/appfolder.h"
#include "app/programicon.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "link/serialtrace.h"
#include "ui/qtseam.h"

namespace app {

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
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(kDesktopId);
    // The registry ends the program when its last screen is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);

    setAppFolder(chooseAppFolder(QApplication::arguments(), QApplication::applicationDirPath()));
    comm::startTrace(tracePath(QApplication::arguments()));
    ui::QtSeam seam;
    ui::setSeam(&seam);

    registerAllScreens();
    screens().show(ScreenId::SignOn);
    const int status = application.exec();
    screens().reset();
    // Database connections go before Qt's own statics do.
    resetSession();
    db::Database::closeAll();
    return status;
}

} // namespace app
