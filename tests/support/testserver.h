#pragma once
// The throwaway PostgreSQL cluster the postgres fixture starts
// (tests/support/pgcluster.sh), reached through its Unix socket as the role
// tarvix.
#include <QSqlQuery>
#include <QString>

namespace testsupport {

// The cluster's socket folder; empty outside the postgres fixture.
QString serverSocketFolder();

// True when a suite runs once more against the cluster: every database the
// fixture makes is then a fresh one there.
bool suiteOnServer();

// A new, empty database on the cluster; its name goes to `name` when given.
QString freshServerDatabase(QString *name = nullptr);

// A connection of the test's own, as an administrator would use psql.
class Admin {
public:
    explicit Admin(const QString &database);
    ~Admin();
    Admin(const Admin &) = delete;
    Admin &operator=(const Admin &) = delete;
    QSqlQuery exec(const QString &sql);
    // The first column of the first row as text, "<none>" without a row.
    QString value(const QString &sql);

private:
    QString m_name;
};

} // namespace testsupport
