/*
 * Fills the screen registry with one factory per screen identifier, so the program, and any tool
 * that shows its screens, builds each window only when the registry asks for it. Each lambda
 * returns a new heap object, and nothing is created while registering. The two progress screens
 * share one class and differ only in the identifier, title and message given to it. runProgram
 * calls this once, before it shows the sign-on screen.
 */
#include "program/allscreens.h"
#include "app/frmsignon.h"
#include "buildings/frmbldgselect.h"
#include "buildings/frmserverdatabase.h"
#include "history/frmhistory.h"
#include "link/frmcommport.h"
#include "link/frmcompare.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "settings/frmsettings.h"
#include "specialcodes/frmspecialcodes.h"
#include "tenants/frmprogress.h"
#include "tenants/frmtenantlist.h"
#include "tenants/frmtransmittenants.h"
#include "viewers/frmabout.h"
#include "viewers/frmhelpfile.h"
#include "viewers/frmopenfile.h"

namespace program {

void registerAllScreens()
{
    app::Screens &registry = app::screens();
    // Each entry pairs an identifier with the class built for it, so adding a screen means adding
    // one line here.
    registry.registerScreen(app::ScreenId::SignOn, [] { return new app::frmSignOn; });
    registry.registerScreen(app::ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
    registry.registerScreen(app::ScreenId::Connect, [] { return new comm::frmConnect; });
    registry.registerScreen(app::ScreenId::NotFound, [] { return new comm::frmNotFound; });
    registry.registerScreen(app::ScreenId::CommPort, [] { return new comm::frmCommPort; });
    registry.registerScreen(app::ScreenId::History, [] { return new history::frmHistory; });
    registry.registerScreen(app::ScreenId::ServerDatabase, [] { return new buildings::frmServerDatabase; });
    registry.registerScreen(app::ScreenId::Compare, [] { return new comm::frmCompare; });
    registry.registerScreen(app::ScreenId::Settings, [] { return new settings::frmSettings; });
    registry.registerScreen(app::ScreenId::SpecialCodes, [] { return new specialcodes::frmSpecialCodes; });
    registry.registerScreen(app::ScreenId::TenantList, [] { return new tenants::frmTenantList; });
    registry.registerScreen(app::ScreenId::TransmitTenants, [] { return new tenants::frmTransmitTenants; });
    // Writing and Reading are the same frmProgress class; the identifier tells each object which
    // registration built it, and the two strings are its title and message.
    registry.registerScreen(app::ScreenId::Writing, [] {
        return new tenants::frmProgress(app::ScreenId::Writing, QStringLiteral("Writing"),
                                        QStringLiteral("Writing the tenant list to the Tarvix..."));
    });
    registry.registerScreen(app::ScreenId::Reading, [] {
        return new tenants::frmProgress(app::ScreenId::Reading, QStringLiteral("Reading"),
                                        QStringLiteral("Reading the tenant list from the Tarvix..."));
    });
    registry.registerScreen(app::ScreenId::HelpFile, [] { return new viewers::frmHelpFile; });
    registry.registerScreen(app::ScreenId::OpenFile, [] { return new viewers::frmOpenFile; });
    registry.registerScreen(app::ScreenId::About, [] { return new viewers::frmAbout; });
}

} // namespace program
