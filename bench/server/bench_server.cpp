// The building database on a PostgreSQL server: the large database of
// bench_database (10,000 buildings, the last with 250 tenants) copied into a
// fresh database of a throwaway cluster the benchmark starts in a temporary
// folder and stops at its end, reached over its Unix socket. Then the same
// screens as on the file, each figure the median of repeated runs through
// the real screens, offscreen, and a 250-tenant write through the
// transmission screen against tarvix-sim paced at 9600 baud: the list loaded
// from the server, the write's history recorded there and read back.
// Budgets: the building screen loads in under 100 ms (its list click is held
// to the same), each data screen in under 20 ms, adding building 10,001
// (Apply, the reload not counted) under 20 ms, and the write within 2% of its
// line time. The copy onto the server under 10 s, the best of three runs, and
// the same with its progress watched within 1.02 × of that.
//   bench_server [BUILDINGS]
#include "app/appfolder.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "db/copydatabase.h"
#include "db/database.h"
#include "db/serveraddress.h"
#include "history/historystore.h"
#include "support/benchtable.h"
#include "support/largedatabase.h"
#include "support/linetransfer.h"
#include "support/screentimings.h"
#include "support/simulatorprocess.h"
#include "support/watching.h"
#include "ui/messages.h"
#include "ui/scriptedseam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kCluster = QStringLiteral(TARVIX_PG_CLUSTER);
const QString kDatabaseName = QStringLiteral("buildings");

bool postgresInstalled()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")) &&
           QProcess::execute(kCluster, {QStringLiteral("installed")}) == 0;
}

// A cluster in `folder`, stopped however this process ends, a failure, an
// abort or a kill included: a child in a session of its own (out of reach of
// the terminal's Ctrl+C) waits for the end of a pipe only this process holds
// open, then stops the cluster and removes the folder.
class Cluster {
public:
    explicit Cluster(const QString &folder) : m_folder(folder)
    {
        const QByteArray script = QFile::encodeName(kCluster);
        const QByteArray where = QFile::encodeName(folder);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            qFatal("no pipe for the cluster's guard");
        m_guard = fork();
        if (m_guard < 0)
            qFatal("no process for the cluster's guard");
        if (m_guard == 0) {
            setsid();
            dup2(ends[0], STDIN_FILENO);
            execl("/bin/sh", "sh", "-c", "cat >/dev/null; exec \"$0\" stop \"$1\"", script.constData(),
                  where.constData(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ends[0]);
        m_pipe = ends[1];
        started = QProcess::execute(kCluster, {QStringLiteral("start"), folder}) == 0;
    }
    // Stops the cluster now and waits for it.
    ~Cluster()
    {
        close(m_pipe);
        waitpid(m_guard, nullptr, 0);
    }
    Cluster(const Cluster &) = delete;
    Cluster &operator=(const Cluster &) = delete;

    bool started = false;

    // Runs each statement as the cluster's administrator in `database`.
    void administer(const QString &database, const QStringList &statements) const
    {
        const QString connectionName = QStringLiteral("bench-administrator");
        {
            QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            connection.setHostName(m_folder);
            connection.setUserName(QStringLiteral("tarvix"));
            connection.setDatabaseName(database);
            if (!connection.open())
                qFatal("cannot reach the cluster: %s", qPrintable(connection.lastError().text()));
            QSqlQuery query(connection);
            for (const QString &statement : statements)
                if (!query.exec(statement))
                    qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
        QSqlDatabase::removeDatabase(connectionName);
    }

    QString address(const QString &database) const
    {
        return db::serverAddressText({QStringLiteral("tarvix"), m_folder, 5432, database});
    }

private:
    QString m_folder;
    pid_t m_guard = -1;
    int m_pipe = -1;
};

QString thousands(int number) { return QLocale(QLocale::English).toString(number); }

// The copy of the kept file into a new database of the cluster; returns its
// address. Then the same copy into four more, told of nothing, watched
// twice, told of nothing: the best of each counts. The server then vacuums and
// analyzes the first, as its autovacuum would within the minute, so that
// work does not fall into the figures taken next.
QString copyOnto(const Cluster &cluster, const QString &kept, int buildings, bool &within)
{
    cluster.administer(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE ") + kDatabaseName});
    const QString address = cluster.address(kDatabaseName);
    bench::detail() << "copying " << thousands(buildings) << " buildings onto the server, five times\n";
    bench::detail().flush();
    double unwatched = 1e18;
    double watched = 1e18;
    qint64 steps = 0;
    double watcherMs = 0; // the most any watched run spent in its watcher
    db::CopyResult copied;
    double copy = 1e18; // the budget's: the best told of nothing
    for (int run = 0; run < 5; ++run) {
        // The first goes into an empty cluster, as no later one does; then
        // ABBA, so a machine slowing down or speeding up favours neither.
        const bool watching = run == 2 || run == 3;
        const QString name = run == 0 ? kDatabaseName : QStringLiteral("%1_%2").arg(kDatabaseName).arg(run);
        if (run > 0)
            cluster.administer(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE ") + name});
        bench::Watching watcher;
        const double ms = bench::millisecondsOf([&] {
            copied = db::copyDatabase(kept, cluster.address(name), watching ? watcher.progress() : ui::Progress());
        });
        if (copied.tables != 3 * buildings + 1)
            qFatal("the copy made %d tables", copied.tables);
        if (watching) {
            watched = std::min(watched, ms);
            steps = *watcher.steps;
            watcherMs = std::max(watcherMs, watcher.milliseconds());
        } else {
            copy = std::min(copy, ms);
            if (run > 0)
                unwatched = std::min(unwatched, ms);
        }
        db::Database::closeAll();
        if (run > 0)
            cluster.administer(QStringLiteral("postgres"), {QStringLiteral("DROP DATABASE ") + name});
    }
    within &= bench::row(QStringLiteral("copy onto the server, %1 logical tables, %2 rows")
                             .arg(thousands(copied.tables), thousands(int(copied.rows))),
                         QStringLiteral("%1 s").arg(copy / 1000, 0, 'f', 1), QStringLiteral("< 10 s"),
                         copy / 10000);
    within &= bench::progressRow(QStringLiteral("copy onto the server"), watched, unwatched, steps, watcherMs);
    cluster.administer(kDatabaseName, {QStringLiteral("VACUUM ANALYZE"), QStringLiteral("CHECKPOINT")});
    return address;
}

bool screens(int buildings)
{
    bool within = bench::timeRow(QStringLiteral("building screen load, on the server"),
                                 bench::medianLoad(app::ScreenId::BldgSelect), 100);
    within &= bench::timeRow(QStringLiteral("building list click, on the server"), bench::medianListClick(), 100);

    app::session().BuildingName = bench::buildingName(buildings);
    app::session().UnitCount = 250;
    within &= bench::timeRow(QStringLiteral("tenant list load, 250 tenants, on the server"),
                             bench::medianLoad(app::ScreenId::TenantList), 20);
    within &= bench::timeRow(QStringLiteral("settings screen load, on the server"),
                             bench::medianLoad(app::ScreenId::Settings), 20);
    within &= bench::timeRow(QStringLiteral("special codes screen load, on the server"),
                             bench::medianLoad(app::ScreenId::SpecialCodes), 20);
    within &= bench::timeRow(QStringLiteral("adding building %1, on the server").arg(thousands(buildings + 1)),
                             bench::medianAdd(buildings), 20);
    return within;
}

// The last building's list written from the transmission screen, as a
// person's Write does it: the list loaded from the server, the records
// written, the history recorded on the server and read back for the offer
// of a changes-only write. The best of two runs.
bool tenantWrite(int buildings, ui::ScriptedSeam &seam)
{
    bench::SimulatorProcess simulator(QStringLiteral(TARVIX_SIM_PROGRAM),
                                      {QStringLiteral("--baud"), QStringLiteral("9600")});
    qputenv("TARVIX_COMM1", simulator.device.toUtf8());
    app::SessionState &s = app::session();
    s.BuildingName = bench::buildingName(buildings);
    s.UnitCount = 250;
    s.CommPort = 1;
    s.CurrentScreen = QStringLiteral("TenantList");
    bench::startAfresh();
    app::screens().show(app::ScreenId::Connect)->findChild<QAbstractButton *>(QStringLiteral("cmdConnect"))->click();
    if (!bench::settle([] { return app::session().Connected && app::screens().find(app::ScreenId::TransmitTenants); })) {
        bench::detail() << "no controller on " << simulator.device << "\n";
        return false;
    }
    app::Screen *screen = app::screens().find(app::ScreenId::TransmitTenants);
    QStringList lines;
    const QListWidget *list = screen->findChild<QListWidget *>(QStringLiteral("lstTenantList"));
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    if (lines.size() != 250)
        qFatal("the transmission screen lists %d tenants", int(lines.size()));

    bench::Transfer write =
        bench::tenantTransfers(lines, QStringLiteral(" from the transmission screen, database on the server")).write;
    const auto history = [&] {
        return history::HistoryStore(*db::Database::open(s.DatabasePath)).entries(s.BuildingName).entries.size();
    };
    const qsizetype before = history();
    for (int run = 0; run < 2; ++run) {
        seam.clear();
        write.measure([&] {
            screen->findChild<QAbstractButton *>(QStringLiteral("cmdWrite"))->click();
            return seam.texts() == QStringList{ui::kTransferred};
        });
        if (!bench::settle([] { return !app::screens().find(app::ScreenId::Writing); }))
            qFatal("the progress window stayed");
    }
    if (history() != before + 2) {
        bench::detail() << "the writes were not recorded in the server's history\n";
        write.failed = true;
    }
    app::screens().reset();
    return write.report();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int buildings = argc > 1 ? QString(argv[1]).toInt() : 10000;
    if (!postgresInstalled()) {
        bench::detail() << "PostgreSQL or the PostgreSQL driver of Qt SQL is not installed (scripts/common.sh "
                           "installs them): nothing measured\n";
        bench::row(QStringLiteral("building database on a server"),
                   QStringLiteral("skipped: PostgreSQL is not installed"), QString(), std::nullopt);
        return 0;
    }
    const QString kept = bench::largeDatabase(buildings);

    const QString folder = QDir(QDir::tempPath()).filePath(
        QStringLiteral("tarvix-bench-pg-%1").arg(QCoreApplication::applicationPid()));
    Cluster cluster(folder);
    if (!cluster.started) {
        bench::detail() << "the cluster did not start\n";
        return 1;
    }
    bool within = true;
    try {
        bool copiedWithin = true;
        const QString address = copyOnto(cluster, kept, buildings, copiedWithin);

        QTemporaryDir appFolder;
        ui::ScriptedSeam seam;
        app::setAppFolder(appFolder.path());
        app::session().DatabasePath = address;
        const double firstOpen = bench::millisecondsOf([&] { db::Database::open(address)->tableCount(); });
        bench::row(QStringLiteral("first open of the server database"), bench::milliseconds(firstOpen), QString(),
                   std::nullopt);

        within = screens(buildings) && copiedWithin;
        if (!seam.messages.isEmpty()) {
            bench::detail() << "a screen said: " << seam.messages.first().text << "\n";
            within = false;
        }
        within = tenantWrite(buildings, seam) && within;
        app::screens().reset();
        app::resetSession();
    } catch (const std::exception &error) {
        bench::detail() << "the server failed: " << error.what() << "\n";
        within = false;
    }
    db::Database::closeAll();
    return within ? 0 : 1;
}
