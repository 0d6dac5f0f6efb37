/*
 * Sets up and tears down the application's global state around a test: each fixture points the app
 * at its own folder with no database chosen. It can then make a database, add buildings and fill
 * tenant rows through the app's own store code. makeDatabase must come first, since addBuilding
 * and setTenants both open the session's DatabasePath that it sets. settle pumps events so
 * deferred deletions finish, and tableRows reads a table back as text for comparison.
 */
#include "support/appfixture.h"
#include "app/appfolder.h"
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "db/tablewalk.h"
#include "support/testserver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace testsupport {

AppFixture::AppFixture()
{
    app::screens().reset();
    app::resetSession();
    app::setAppFolder(m_dir.path());
    app::setDatabaseChoice(QString());
}

// Screens are reset and their posted deletions processed before the session is reset and every
// database closed.
AppFixture::~AppFixture()
{
    app::screens().reset();
    settle();
    app::resetSession();
    db::Database::closeAll();
}

// Either way the session's DatabasePath is set to the new database, which later helper calls open.
QString AppFixture::makeDatabase()
{
    if (suiteOnServer()) {
        // The first open makes the schema and Main, as a new office server's does.
        const QString address = freshServerDatabase();
        db::Database::open(address);
        app::setDatabaseChoice(address);
        app::session().DatabasePath = address;
        return address;
    }
    const QString file = app::defaultDatabasePath(folder());
    db::createBuildingDatabase(file);
    app::session().DatabasePath = file;
    return file;
}

void AppFixture::addBuilding(const QString &name, const QString &units, const QString &phone)
{
    auto database = db::Database::open(app::session().DatabasePath);
    auto rows = database->openRecordset(db::kMainTable);
    const buildings::BuildingFields fields{name, QStringLiteral("1 Main Street"), phone, units,
                                           QStringLiteral("Pat Manager"), QStringLiteral("555-0199")};
    // Every building gets the same fixed address and manager, so a second building with the same
    // name is a duplicate and stops the run.
    if (buildings::addBuilding(*database, *rows, fields).outcome == buildings::AddOutcome::Duplicate)
        qFatal("test building added twice");
}

void AppFixture::setTenants(const QString &building, const QList<QStringList> &rows)
{
    auto database = db::Database::open(app::session().DatabasePath);
    auto tenants = database->openRecordset(building);
    tenants->moveFirst();
    // The first tenant row overwrites the table's existing first record; each later row is added
    // as a new record.
    for (int i = 0; i < rows.size(); ++i) {
        if (i == 0)
            tenants->edit();
        else
            tenants->addNew();
        for (int column = 0; column < rows[i].size(); ++column)
            tenants->setValue(column, rows[i][column]);
        tenants->update();
    }
}

void settle()
{
    // Five rounds, because handling one batch of events or deletions can post more.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QList<QStringList> tableRows(const QString &databasePath, const QString &table)
{
    auto database = db::Database::open(databasePath);
    auto rows = database->openRecordset(table);
    QList<QStringList> all;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        QStringList row;
        for (int column = 0; column < rows->columnCount(); ++column) {
            const QVariant value = rows->value(column);
            // Null values show as "<null>" so they differ from empty text.
            row << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        all << row;
    }
    return all;
}

} // namespace testsupport
