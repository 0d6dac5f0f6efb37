// The benchmarks' and journeys' file of the earlier layout, laid down page
// by page rather than through the engine: the engine finds it sound, reads
// every table and index as that release left them, and it upgrades whole.
#include "db/buildingtables.h"
#include "db/database.h"
#include "db/schema.h"
#include "support/appfixture.h"
#include "support/earlierlayout.h"
#include "support/largedatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// Writes a file of the earlier layout for a given number of buildings and checks it through a
// separate plain SQLite connection. It then opens the file through db::Database, which should
// upgrade it to the current schema.
class EarlierFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Closes every connection db::Database holds, so no data row starts with a file still open
    // from the one before.
    void cleanup() { db::Database::closeAll(); }

    void theEngineReadsWhatWasLaidDown_data()
    {
        QTest::addColumn<int>("buildings");
        QTest::newRow("one building, of 250 tenants") << 1;
        QTest::newRow("four hundred, the schema in three levels, Main's index in two") << 400;
    }
    void theEngineReadsWhatWasLaidDown()
    {
        QFETCH(int, buildings);
        testsupport::AppFixture fx;
        const QString path = fx.path(QStringLiteral("earlier.mdb"));
        bench::writeEarlierLayout(path, buildings);
        const QString last = bench::buildingName(buildings);
        {
            // A named connection kept apart from the default one. removeDatabase runs only after
            // this block ends and the handle is gone.
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            file.setDatabaseName(path);
            QVERIFY(file.open());
            const auto one = [&](const QString &sql, const QVariantList &bindings = {}) {
                QSqlQuery query(file);
                query.prepare(sql);
                for (const QVariant &value : bindings)
                    query.addBindValue(value);
                // A failed statement or an empty result yields the text <failed>, so the
                // comparison fails on a visible value rather than a null.
                return query.exec() && query.next() ? query.value(0) : QVariant(QStringLiteral("<failed>"));
            };
            QCOMPARE(one("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
            // Each table counts with one index here: one building gives 2 * (3 * 1 + 1) = 8 schema
            // entries, for Main and its three tables.
            QCOMPARE(one("SELECT COUNT(*) FROM sqlite_master").toInt(), 2 * (3 * buildings + 1));
            QCOMPARE(one("PRAGMA page_size").toInt(), 1024);
            // Through each index, as a lookup by ID would go.
            QCOMPARE(one("SELECT Name FROM Main INDEXED BY \"Main (index ID)\" WHERE ID = ?",
                         {QString::number(buildings + 1)}).toString(), last);
            QCOMPARE(one(QStringLiteral("SELECT Name FROM \"%1\" INDEXED BY \"%1 (index ID)\" WHERE ID = '250'").arg(last))
                         .toString(), QStringLiteral("Tenant 250"));
            // The settings rows, read in __order, must pair each order with the same ID from 1 to
            // 11.
            QCOMPARE(one(QStringLiteral("SELECT group_concat(r) FROM (SELECT \"__order\" || ':' || ID AS r FROM \"%1\" "
                                            "ORDER BY \"__order\")")
                             .arg(db::settingsTableName(last))).toString(),
                     QStringLiteral("1:1,2:2,3:3,4:4,5:5,6:6,7:7,8:8,9:9,10:10,11:11"));
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));

        auto upgraded = db::Database::open(path);
        // The engine's own tables plus Main, plus three per building: one building adds four.
        QCOMPARE(upgraded->tableCount(), int(db::schemaTables().size()) + 3 * buildings + 1);
        QCOMPARE(upgraded->definition(last)->indexColumn, QStringLiteral("ID"));
    }
};

QTEST_GUILESS_MAIN(EarlierFileTest)
#include "tst_earlierfile.moc"
