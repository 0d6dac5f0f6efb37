#include "app/appfolder.h"
#include "app/frmsignon.h"
#include "app/screens.h"
#include "buildings/frmbldgselect.h"
#include "ui/qtseam.h"

#include <QApplication>

namespace {

void registerScreens()
{
    using app::ScreenId;
    app::Screens &registry = app::screens();
    registry.registerScreen(ScreenId::SignOn, [] { return new app::frmSignOn; });
    registry.registerScreen(ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvix Remote Programmer"));
    QApplication::setOrganizationName(QStringLiteral("Tarvix"));
    // The registry ends the program when its last screen is unloaded.
    QApplication::setQuitOnLastWindowClosed(false);

    app::setAppFolder(app::chooseAppFolder(QApplication::arguments(), QApplication::applicationDirPath()));
    ui::QtSeam seam;
    ui::setSeam(&seam);

    registerScreens();
    app::screens().show(app::ScreenId::SignOn);
    const int status = QApplication::exec();
    app::screens().reset();
    return status;
}
