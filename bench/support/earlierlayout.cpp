#include "support/earlierlayout.h"
#include "support/benchtable.h"
#include "support/largedatabase.h"
#include "db/buildingtables.h"
#include "db/sql.h"
#include "db/upgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace bench {

namespace {

// One table as that release's createTable made it, with its rows.
void table(QSqlDatabase &connection, const QString &name, const QStringList &columns, const QList<QVariantList> &rows)
{
    QStringList definitions{QStringLiteral("\"__order\" INTEGER PRIMARY KEY")};
    QStringList names;
    QStringList marks;
    for (const QString &column : columns) {
        definitions << db::quotedEarlierName(column) + QStringLiteral(" TEXT");
        names << db::quotedEarlierName(column);
        marks << QStringLiteral("?");
    }
    const QString table = db::quotedEarlierName(name);
    db::run(connection, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(", ")));
    db::run(connection, QStringLiteral("CREATE INDEX %1 ON %2 (\"ID\")")
                            .arg(db::quotedEarlierName(name + QStringLiteral(" (index ID)")), table));
    QSqlQuery insert(connection);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), marks.join(", ")));
    for (const QVariantList &row : rows) {
        for (const QVariant &value : row)
            insert.addBindValue(value);
        if (!insert.exec())
            qFatal("cannot write the earlier layout");
    }
}

QVariantList texts(const QStringList &values)
{
    QVariantList row;
    for (const QString &value : values)
        row << value;
    return row;
}

void write(const QString &path, int buildings)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier-layout"));
    connection.setDatabaseName(path);
    if (!connection.open())
        qFatal("cannot make the earlier layout");
    db::run(connection, QStringLiteral("PRAGMA page_size = 1024"));
    db::run(connection, QStringLiteral("PRAGMA cache_size = -262144"));
    db::run(connection, QStringLiteral("BEGIN"));
    QList<QVariantList> main{{"1", "Add Location", "Click Add Location to enter your first building", QVariant(),
                              QVariant(), QVariant(), QVariant()}};
    for (int i = 1; i <= buildings; ++i)
        main << texts({QString::number(i + 1), buildingName(i), "1 Main St", "555-0100", "250", "Pat", "555-0199"});
    table(connection, db::kMainTable, {"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"}, main);
    for (int i = 1; i <= buildings; ++i) {
        const QString name = buildingName(i);
        QList<QVariantList> tenants{texts(db::tenantHintRow())};
        if (i == buildings) {
            tenants.clear();
            for (int location = 1; location <= 250; ++location)
                tenants << texts({QString::number(location), QStringLiteral("Tenant %1").arg(location),
                                  QString::number(100 + location), "1-800-555-0123456",
                                  QString::number(100000 + location)});
        }
        table(connection, name, {"ID", "Name", "Unit Number", "Phone", "Access Code"}, tenants);
        table(connection, db::settingsTableName(name), {"ID", "1", "2", "3", "4", "5"}, db::defaultSettingsRows());
        table(connection, db::specialCodesTableName(name), {"ID", "1"}, db::defaultSpecialCodesRows());
    }
    db::run(connection, QStringLiteral("COMMIT"));
    connection.close();
}

} // namespace

void writeEarlierLayout(const QString &path, int buildings)
{
    write(path, buildings);
    QSqlDatabase::removeDatabase(QStringLiteral("earlier-layout"));
}

QString earlierLayoutDatabase(int buildings)
{
    const QString path = QDir(keptFolder()).filePath(QStringLiteral("buildings-%1-layout1.mdb").arg(buildings));
    if (QFileInfo::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    detail() << "making a database of " << buildings << " buildings in the earlier layout (once; it is kept in "
             << keptFolder() << ")\n";
    detail().flush();
    QElapsedTimer clock;
    clock.start();
    writeEarlierLayout(part, buildings);
    QFile::rename(part, path);
    detail() << "made in " << clock.elapsed() / 1000 << " s\n";
    detail().flush();
    return path;
}

} // namespace bench
