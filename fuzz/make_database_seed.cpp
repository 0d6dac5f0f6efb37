// Writes the database seed of fuzz_database: the default database with one
// building, made by the program's own code, so the fuzzer starts from the
// file layout the program really writes.  make_database_seed FILE
#include "buildings/buildingstore.h"
#include "db/buildingtables.h"
#include "db/database.h"
#include "db/recordset.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile::remove(path);
    db::createBuildingDatabase(path);
    {
        auto database = db::Database::open(path);
        auto rows = database->openRecordset(db::kMainTable);
        buildings::addBuilding(*database, *rows,
                               {"Oak Court", "1 Main Street", "555-0100", "3", "Pat Manager", "555-0199"});
    }
    db::Database::closeAll();
    return 0;
}
