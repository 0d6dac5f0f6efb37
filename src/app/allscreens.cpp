/*
 * Fills the screen registry with one factory per screen id. Each lambda builds a fresh screen only
 * when the registry calls it. Writing and Reading share one progress class and differ only in the
 * id, title and message they pass to it.
 */
#include "app/allscreens.h"
#include "app/frmsignon.h"
#include "buildings/frmbldgselect.h"
#include "link/frmcommport.h"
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

namespace app {

void registerAllScreens()
{
    // Only factories are stored here; no screen object is built until its id is asked for, and
    // each call yields a new object.
    Screens &registry = screens();
    registry.registerScreen(ScreenId::SignOn, [] { return new frmSignOn; });
    registry.registerScreen(ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
    registry.registerScreen(ScreenId::Connect, [] { return new comm::frmConnect; });
    registry.registerScreen(ScreenId::NotFound, [] { return new comm::frmNotFound; });
    registry.registerScreen(ScreenId::CommPort, [] { return new comm::frmCommPort; });
    registry.registerScreen(ScreenId::Settings, [] { return new settings::frmSettings; });
    registry.registerScreen(ScreenId::SpecialCodes, [] { return new specialcodes::frmSpecialCodes; });
    registry.registerScreen(ScreenId::TenantList, [] { return new tenants::frmTenantList; });
    registry.registerScreen(ScreenId::TransmitTenants, [] { return new tenants::frmTransmitTenants; });
    // The id passed in repeats the registry key, so the one progress class can tell which of its
    // two uses it serves. The title and message are the only other difference.
    registry.registerScreen(ScreenId::Writing, [] {
        return new tenants::frmProgress(ScreenId::Writing, QStringLiteral("Writing"),
                                        QStringLiteral("Writing the tenant list to the Tarvix..."));
    });
    // Same class as Writing above, with the Reading id and the reading wording.
    registry.registerScreen(ScreenId::Reading, [] {
        return new tenants::frmProgress(ScreenId::Reading, QStringLiteral("Reading"),
                                        QStringLiteral("Reading the tenant list from the Tarvix..."));
    });
    registry.registerScreen(ScreenId::HelpFile, [] { return new viewers::frmHelpFile; });
    registry.registerScreen(ScreenId::OpenFile, [] { return new viewers::frmOpenFile; });
    registry.registerScreen(ScreenId::About, [] { return new viewers::frmAbout; });
}

} // namespace app
