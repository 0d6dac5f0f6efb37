/*
 * Reaches the test cluster through two environment variables: the socket folder serves as the host
 * name of every connection, and a suite goes on the server only when both variables are set. Each
 * Admin registers its own QPSQL connection under a name built from the database. A failure to open
 * it or to run a statement ends the run through qFatal, so callers never see an error.
 */
#include "support/testserver.h"
#include "db/serveraddress.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>

namespace testsupport {

QString serverSocketFolder() { return qEnvironmentVariable("TARVIX_TEST_PG_SOCKET"); }

bool suiteOnServer() { return !qEnvironmentVariableIsEmpty("TARVIX_TEST_ON_SERVER") && !serverSocketFolder().isEmpty(); }

QString freshServerDatabase(QString *name)
{
    static int serial = 0;
    // The process id and a counter keep names apart across parallel test binaries and repeated
    // calls, e.g. t4321_2 for the second call in process 4321.
    const QString made = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    Admin(QStringLiteral("postgres")).exec(QStringLiteral("CREATE DATABASE %1").arg(made));
    if (name)
        *name = made;
    return db::serverAddressText({QStringLiteral("tarvix"), serverSocketFolder(), 5432, made});
}

Admin::Admin(const QString &database) : m_name(QStringLiteral("admin-") + database)
{
    auto connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    connection.setHostName(serverSocketFolder());
    connection.setUserName(QStringLiteral("tarvix"));
    connection.setDatabaseName(database);
    if (!connection.open())
        qFatal("cannot reach the test cluster: %s", qPrintable(connection.lastError().text()));
}

Admin::~Admin() { QSqlDatabase::removeDatabase(m_name); }

QSqlQuery Admin::exec(const QString &sql)
{
    QSqlDatabase connection = QSqlDatabase::database(m_name);
    QSqlQuery query(connection);
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

QString Admin::value(const QString &sql)
{
    QSqlQuery query = exec(sql);
    return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
}

} // namespace testsupport
