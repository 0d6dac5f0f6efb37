#pragma once
// What every command works on: the application folder, the database and the
// comm port chosen by the global options, and the controller line.
#include "cli/datasets.h"
#include "history/historystore.h"
#include "link/connection.h"
#include "settings/settingsrules.h"
#include "specialcodes/specialcodes.h"
#include "tenants/tenantline.h"
#include "db/tablewalk.h"
#include "fleet/fleetcheck.h"

#include <optional>

namespace cli {

// The global options as given; an absent one falls back to setup.txt or the default.
struct GlobalOptions {
    std::optional<QString> appDir;
    std::optional<QString> database;
    std::optional<QString> port;
    std::optional<QString> trace;
};

// Ends the command with "No Data Base Available" and, beneath it, the cause
// when the engine said one; a file refused for a reason of its own says that.
[[noreturn]] void failNoDatabase(const db::DbError &error);

// Ends the command refused with `message` and the engine's cause beneath it
// (a full disk, a folder that may only be read) when one is known.
[[noreturn]] void failWithCause(const QString &message, const db::DbError &error);

struct Building {
    QString id, name, address, phone, units, manager, mgrPhone;
};

class Context {
public:
    Context(const GlobalOptions &options, const QString &executableFolder);

    // The database, failing with "No Data Base Available" when it is no use.
    db::OpenedTable openTable(const QString &table);
    QList<Building> liveBuildings();
    Building building(const QString &name);
    QList<tenants::TenantFields> storedTenants(const Building &b);
    settings::SettingsValues storedSettings(const Building &b);
    specialcodes::Codes storedCodes(const Building &b);
    DataSetValues storedValues(DataSet set, const Building &b);

    // The line: connected directly, or through the modem when a number is
    // given, or to the device server chosen by useNetwork.
    // An attempt that reaches no controller goes into `building`'s history.
    void connect(const std::optional<QString> &dial, const QString &building);
    void useNetwork(const std::optional<comm::NetworkAddress> &address) { m_network = address; }
    // The number connect dials when none is given.
    void useModem(const std::optional<QString> &number) { m_dial = number; }
    // How the building's controller is reached when no way is given: its
    // remembered device server, or the modem to its phone number; none when
    // no way is set or it is set to none.
    std::optional<fleet::Way> wayOf(const Building &b);
    void endSession();
    // The controller stopped answering: the port is closed and the command ends with status 4.
    [[noreturn]] void lineLost();
    comm::ControllerLink &line() { return m_line; }
    settings::SettingsValues readSettings();
    specialcodes::Codes readCodes();
    QStringList readTenants(const Building &b);
    // How the line was reached: "Comm 1" or "Modem 5550100".
    QString via() const { return m_via; }
    // Records that a write or read begins ("in progress"); the record() that
    // ends it takes its time and stands in its place, so one killed part-way
    // reads "interrupted".
    void startRecord(const QString &building, const QString &dataSet, history::Direction direction);
    // Adds `entry` to the programming history; says so when the database will not take it.
    void record(const history::Entry &entry);
    // The building's history (every building's for an empty name), newest first.
    history::HistoryStore::Listing historyOf(const QString &building);
    // Connects, reads the data set and ends the session; status 4 when the
    // controller stops answering. The read goes into the history either way.
    DataSetValues readFromController(DataSet set, const Building &b, const std::optional<QString> &dial);

private:
    QString m_appFolder;
    QString m_databasePath;
    qint16 m_port = 1;
    std::optional<comm::NetworkAddress> m_network;
    std::optional<QString> m_dial;
    QString m_via;
    std::optional<history::Entry> m_started;
    comm::ControllerLink m_line;
};

} // namespace cli
