#include "app/appfolder.h"
#include "app/frmsignon.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "buildings/frmbldgselect.h"
#include "link/frmcommport.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "link/serialtrace.h"
#include "settings/frmsettings.h"
#include "specialcodes/frmspecialcodes.h"
#include "tenants/frmprogress.h"
#include "tenants/frmtenantlist.h"
#include "tenants/frmtransmittenants.h"
#include "ui/qtseam.h"
#include "viewers/frmabout.h"
#include "viewers/frmhelpfile.h"
#include "viewers/frmopenfile.h"

#include <QApplication>

namespace {

void registerScreens()
{
    using app::ScreenId;
    app::Screens &registry = app::screens();
    registry.registerScreen(ScreenId::SignOn, [] { return new app::frmSignOn; });
    registry.registerScreen(ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
    registry.registerScreen(ScreenId::Connect, [] { return new comm::frmConnect; });
    registry.registerScreen(ScreenId::NotFound, [] { return new comm::frmNotFound; });
    registry.registerScreen(ScreenId::CommPort, [] { return new comm::frmCommPort; });
    registry.registerScreen(ScreenId::Settings, [] { return new settings::frmSettings; });
    registry.registerScreen(ScreenId::SpecialCodes, [] { return new specialcodes::frmSpecialCodes; });
    registry.registerScreen(ScreenId::TenantList, [] { return new tenants::frmTenantList; });
    registry.registerScreen(ScreenId::TransmitTenants, [] { return new tenants::frmTransmitTenants; });
    registry.registerScreen(ScreenId::Writing, [] {
        return new tenants::frmProgress(ScreenId::Writing, QStringLiteral("Writing"),
                                        QStringLiteral("Writing the tenant list to the Tarvix..."));
    });
    registry.registerScreen(ScreenId::Reading, [] {
        return new tenants::frmProgress(ScreenId::Reading, QStringLiteral("Reading"),
                                        QStringLiteral("Reading the tenant list from the Tarvix..."));
    });
    registry.registerScreen(ScreenId::HelpFile, [] { return new viewers::frmHelpFile; });
    registry.registerScreen(ScreenId::OpenFile, [] { return new viewers::frmOpenFile; });
    registry.registerScreen(ScreenId::About, [] { return new viewers::frmAbout; });
}

// --trace FILE (or TARVIX_TRACE): every byte on the line, for a field problem.
QString tracePath(const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--trace"));
    if (flag >= 0 && flag + 1 < arguments.size())
        return arguments[flag + 1];
    return qEnvironmentVariable("TARVIX_TRACE");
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
    comm::startTrace(tracePath(QApplication::arguments()));
    ui::QtSeam seam;
    ui::setSeam(&seam);

    registerScreens();
    app::screens().show(app::ScreenId::SignOn);
    const int status = QApplication::exec();
    app::screens().reset();
    // Database connections go before Qt's own statics do.
    app::resetSession();
    db::Database::closeAll();
    return status;
}
