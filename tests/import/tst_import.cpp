// The Access import on files made by the test writer: header recognition and
// the import's rules as tables, the committed fixtures read back through
// mdbtools' own tools and imported value for value, bad input refused with
// nothing left behind, Cancel, and the command line.
#include "db/database.h"
#include "db/recordset.h"
#include "fixturedata.h"
#include "import/accessheader.h"
#include "import/accessimport.h"
#include "import/importchild.h"
#include "support/unprivileged.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace accessimport;

// Lets Summary be used as a QTest data column.
Q_DECLARE_METATYPE(accessimport::Summary)

namespace {

// A missing or unreadable file reads as empty bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On failure QVERIFY returns from this helper only; the failure is recorded and the caller goes
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens the database anew and reads every row of the table, in stored order, through a recordset.
QList<QVariantList> rowsOf(const QString &database, const QString &table)
{
    auto recordset = db::Database::open(database)->openRecordset(table);
    QList<QVariantList> rows;
    for (recordset->moveFirst(); !recordset->eof(); recordset->moveNext()) {
        QVariantList row;
        for (int c = 0; c < recordset->columnCount(); ++c)
            row << recordset->value(c);
        rows << row;
    }
    return rows;
}

// The same rows with every value as text or null, so QVariant types compare.
QList<QVariantList> normalised(const QList<QVariantList> &rows)
{
    QList<QVariantList> out;
    for (const QVariantList &row : rows) {
        QVariantList n;
        for (const QVariant &v : row)
            n << (v.isNull() ? QVariant() : QVariant(v.toString()));
        out << n;
    }
    return out;
}

// mdb-export's CSV of a table as the writer meant it: null and empty alike
// print as nothing, which is why nulls are checked through the import.
QString expectedCsv(const jettest::Table &t)
{
    QString csv = t.columns.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const QVariantList &row : t.rows) {
        QStringList fields;
        for (const QVariant &v : row) {
            const QString s = v.toString();
            // Every non-empty value is quoted, with inner quotes doubled: The "Elms" O'Neil
            // becomes "The ""Elms"" O'Neil".
            fields << (s.isEmpty() ? QString() : QLatin1Char('"') + QString(s).replace("\"", "\"\"") + QLatin1Char('"'));
        }
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

// Waits up to 60 seconds. A hung tool gives a marker string that fails any comparison, and status
// and err are left untouched then. After a crash, status is -1.
QString run(const QString &program, const QStringList &args, int *status = nullptr, QString *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<did not finish>");
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Includes hidden files, sorted by name, so any leftover temporary or lock file shows up.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes count tenants T1 to Tn that share the same unit, phone and code.
jettest::Table tenants(const QString &name, int count)
{
    jettest::Table t{name, {"ID", "Name", "Unit Number", "Phone", "Access Code"}, {}};
    for (int i = 1; i <= count; ++i)
        t.rows << QVariantList{QString::number(i), QStringLiteral("T%1").arg(i), "1", "555", "1234"};
    return t;
}

// Main begins with the hint row as ID 1; the given names follow with IDs from 2.
jettest::Table mainOf(const QStringList &names)
{
    jettest::Table t{"Main", {"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"}, {}};
    t.rows << QVariantList{"1", "Add Location", "hint", QVariant(), QVariant(), QVariant(), QVariant()};
    for (int i = 0; i < names.size(); ++i)
        t.rows << QVariantList{QString::number(i + 2), names[i], "1 St", "555", "1", "M", "555"};
    return t;
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Closes every database a test opened before the next test starts.
    void cleanup() { db::Database::closeAll(); }

    void headerIsRecognised_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("password");
        // lockedOtherDate makes the password check work against a date mask other than the default
        // 45000.
        jettest::Options jet3, ace, locked, lockedOtherDate;
        jet3.header = jettest::Header::Jet3;
        ace.header = jettest::Header::Ace;
        locked.password = QStringLiteral("secret");
        lockedOtherDate.password = QStringLiteral("x");
        lockedOtherDate.creationDate = 12.75;
        QTest::newRow("access 2000") << jettest::jet4File({}) << int(AccessKind::Jet4) << false;
        QTest::newRow("access 2000, password") << jettest::jet4File({}, locked) << int(AccessKind::Jet4) << true;
        QTest::newRow("password, other creation date")
            << jettest::jet4File({}, lockedOtherDate) << int(AccessKind::Jet4) << true;
        QTest::newRow("access 97") << jettest::jet4File({}, jet3) << int(AccessKind::Jet3) << false;
        QTest::newRow("accdb") << jettest::jet4File({}, ace) << int(AccessKind::Ace) << false;
        // A 4096-byte page that begins with the SQLite signature.
        QTest::newRow("sqlite") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')
                                << int(AccessKind::NotAccess) << false;
        QTest::newRow("empty") << QByteArray() << int(AccessKind::NotAccess) << false;
        // Both cuts end inside the 128 encrypted bytes from 0x18, and neither may be taken for
        // Access.
        QTest::newRow("cut in the header") << jettest::jet4File({}).left(0x40) << int(AccessKind::NotAccess) << false;
        QTest::newRow("cut in the masked part") << jettest::jet4File({}).left(0x84) << int(AccessKind::NotAccess) << false;
    }
    void headerIsRecognised()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, kind);
        QFETCH(bool, password);
        // Only the first page is passed, as much as a header reader gets.
        const AccessHeader header = readAccessHeader(file.left(4096));
        QCOMPARE(int(header.kind), kind);
        QCOMPARE(header.password, password);
    }

    void tablesAreTakenBuildingByBuilding()
    {
        // Each building in Main order (A at index 1, B at 3) is followed by its Settings: and
        // SpecialCodes: tables. Tables that no building names, Zed and Loose, follow in catalog
        // order with owner -1. The hint, the null name and the repeated A add nothing.
        const QStringList catalog{"Main", "Zed", "Settings:B", "A", "SpecialCodes:A", "B", "Settings:A", "Loose"};
        const QList<TableStep> steps = importOrder(catalog, {"Add Location", "A", QString(), "B", "A"});
        QStringList order;
        QList<int> owners;
        for (const TableStep &s : steps) {
            order << s.table;
            owners << s.building;
        }
        QCOMPARE(order, (QStringList{"A", "Settings:A", "SpecialCodes:A", "B", "Settings:B", "Zed", "Loose"}));
        QCOMPARE(owners, (QList<int>{1, 1, 1, 3, 3, -1, -1}));
        QCOMPARE(int(steps[1].kind), int(TableKind::Settings));
        // The SpecialCodes: prefix alone sets the kind, even when no such building exists.
        QCOMPARE(int(kindOfName("SpecialCodes:Gone")), int(TableKind::SpecialCodes));
    }

    void newFileIsProposedBesideTheSource()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("TarvixRemote.mdb");
        // Proposes the first free name in the series -imported, -imported-2, -imported-3. A source
        // with no suffix still gets .mdb.
        QCOMPARE(proposedImportPath(source), dir.filePath("TarvixRemote-imported.mdb"));
        writeAll(dir.filePath("TarvixRemote-imported.mdb"), "x");
        writeAll(dir.filePath("TarvixRemote-imported-2.mdb"), "x");
        QCOMPARE(proposedImportPath(source), dir.filePath("TarvixRemote-imported-3.mdb"));
        QCOMPARE(proposedImportPath(dir.filePath("old")), dir.filePath("old-imported.mdb"));
    }

    void summaryNamesTheBuildingsWithoutTables_data()
    {
        QTest::addColumn<Summary>("summary");
        QTest::addColumn<QString>("text");
        // Singular and plural follow the counts: 1 building, 1 tenant, 0 tenants.
        QTest::newRow("complete") << Summary{2, 12, {}, {}, {}} << "2 buildings, 12 tenants imported";
        QTest::newRow("no settings") << Summary{3, 1, {"A", "B"}, {}, {}}
                                     << "3 buildings, 1 tenant imported; 2 buildings had no settings table: A, B";
        QTest::newRow("neither") << Summary{1, 0, {"A"}, {"A"}, {}}
                                 << "1 building, 0 tenants imported; 1 building had no settings table: A; "
                                    "1 building had no special codes table: A";
        QTest::newRow("shared code")
            << Summary{1, 2, {}, {}, {"Elm: Entry Code 1011: Abernathy (location 1), Jones (location 2)"}}
            << "1 building, 2 tenants imported; tenants sharing an Entry Code (the Tarvix cannot tell them apart): "
               "Elm: Entry Code 1011: Abernathy (location 1), Jones (location 2)";
        QTest::newRow("read short")
            << Summary{2, 5, {}, {}, {}, {}, {"Oak (185 of 255 rows)", "Settings:Oak (3 of 11 rows)"}}
            << "2 buildings, 5 tenants imported; 2 tables could not be read whole, the file is "
               "damaged there: Oak (185 of 255 rows), Settings:Oak (3 of 11 rows)";
    }

    // Main's rows against the file's tables: the hint row and a building
    // deleted with Clear miss nothing; a name listed twice is said once.
    void missingTablesAreThoseOfLiveBuildings_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("noSettings");
        QTest::addColumn<QStringList>("noCodes");
        const QStringList hint{"click on Add Location"};
        // Addresses line up with names; the hint row's address is empty.
        QTest::newRow("all there") << hint + QStringList{"A"} << QStringList{"", "1 Main"}
                                   << QStringList{"Main", "A", "Settings:A", "SpecialCodes:A"} << QStringList{}
                                   << QStringList{};
        // Gone has the address "deleted" and only a tenant table, yet nothing is reported for it.
        QTest::newRow("deleted with Clear") << hint + QStringList{"A", "Gone"}
                                            << QStringList{"", "1 Main", "deleted"}
                                            << QStringList{"Main", "A", "Settings:A", "SpecialCodes:A", "Gone"}
                                            << QStringList{} << QStringList{};
        // A live name listed twice without a SpecialCodes: table is reported once.
        QTest::newRow("live without codes") << hint + QStringList{"A", "A"} << QStringList{"", "1 Main", "1 Main"}
                                            << QStringList{"Main", "A", "Settings:A"} << QStringList{}
                                            << QStringList{"A"};
    }
    void missingTablesAreThoseOfLiveBuildings()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, tables);
        Summary summary;
        findMissingTables(names, addresses, tables, summary);
        QTEST(summary.noSettings, "noSettings");
        QTEST(summary.noSpecialCodes, "noCodes");
    }
    void summaryNamesTheBuildingsWithoutTables()
    {
        QFETCH(Summary, summary);
        QFETCH(QString, text);
        QCOMPARE(summaryText(summary), text);
    }

    void tenantsWriteWouldRefuseAreListed_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QStringList>("listed"); // the start of each entry
        auto row = [](const QString &id, const QString &name, const QString &unit, const QString &phone,
                      const QString &code) { return QVariantList{id, name, unit, phone, code}; };
        QTest::newRow("good rows") << QList<QVariantList>{row("1", "Ann", "1A", "555-0100", "1203"),
                                                           row("2", "Bob", "1B", "--------", "------")}
                                   << QStringList{};
        // Tenant 1's 29-character name shows in its entry cut to 22 characters. Bob's code 12a4
        // has a letter. Cy passes with a one-digit phone.
        QTest::newRow("a 29-character name and a letter in a code")
            << QList<QVariantList>{row("1", QString(29, 'N'), "1A", "5550301", "4321"), row("2", "Bob", "1B", "5", "12a4"),
                                   row("3", "Cy", "2A", "5", "1234")}
            << QStringList{"Oak: Tenant 1 (" + QString(22, 'N') + "): the name or unit", "Oak: Tenant 2 (Bob): the access code"};
        // A null unit counts as empty text, not as a fault.
        QTest::newRow("a null column reads as empty") << QList<QVariantList>{row("1", "Ann", QString(), "5", "1234")}
                                                      << QStringList{};
    }
    void tenantsWriteWouldRefuseAreListed()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QStringList, listed);
        const QStringList found = unsendableTenants("Oak", rows);
        QCOMPARE(found.size(), listed.size());
        for (int i = 0; i < listed.size(); ++i)
            QVERIFY2(found[i].startsWith(listed[i]), qPrintable(found[i]));
        // Every entry must also appear in the summary text, joined by "; ".
        if (!found.isEmpty())
            QVERIFY(summaryText(Summary{1, int(rows.size()), {}, {}, found}).contains(found.join("; ")));
    }

    void manyRefusedTenantsAreCounted()
    {
        QList<QVariantList> rows;
        // All rows are refused. The first kUnsendableListed are listed and one final entry counts
        // the other 5.
        for (int i = 0; i < kUnsendableListed + 5; ++i)
            rows << QVariantList{QString::number(i + 1), "Ann", "1A", "5", "12x4"};
        const QStringList found = unsendableTenants("Oak", rows);
        QCOMPARE(found.size(), kUnsendableListed + 1);
        QCOMPARE(found.last(), QStringLiteral("Oak: 5 more"));
    }

    void reportsSurviveTheirFraming()
    {
        // Two frames back to back. The first 7 bytes are not a whole frame, so takeFrame gives
        // nothing.
        QByteArray wire = frame(Report::Progress, {"Ωμέγα", 2, 7}) + frame(Report::Done, {3, 255, QStringList{"A"}, QStringList{}});
        QByteArray partial = wire.left(7);
        QVERIFY(!takeFrame(partial));
        QByteArray buffer = wire;
        // Each takeFrame removes one frame from the front of buffer; after two, buffer is empty.
        const auto first = takeFrame(buffer);
        QVERIFY(first && first->type == Report::Progress);
        QCOMPARE(first->values, (QVariantList{"Ωμέγα", 2, 7}));
        QCOMPARE(takeFrame(buffer)->values.value(1).toInt(), 255);
        QVERIFY(buffer.isEmpty());
        // Malformed frames, one with type byte X and one with a length field of ff ff ff 7f, must
        // throw rather than give a frame or nothing.
        QByteArray nonsense("X\x01\0\0\0!", 6);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, takeFrame(nonsense));
        QByteArray huge("P\xff\xff\xff\x7f", 5);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, takeFrame(huge));
    }

    // The committed files are what the writer makes from fixturedata.cpp.
    void fixturesAreTheWritersOutput()
    {
        // Compares byte for byte: any change to the writer or to fixturedata.cpp fails here until
        // the fixtures are written again.
        for (const fixtures::Fixture &f : fixtures::committed())
            QVERIFY2(readAll(fixtures::fixturePath(f.file)) == jettest::jet4File(fixtures::buildings(), f.options),
                     qPrintable(f.file + " is stale: run make_import_fixtures tests/import/fixtures"));
    }

    // mdbtools' own tools, not our reader, confirm the writer makes real Jet 4 files.
    void fixturesReadThroughMdbTools()
    {
        for (const fixtures::Fixture &f : fixtures::committed()) {
            const QString path = fixtures::fixturePath(f.file);
            QStringList names;
            for (const jettest::Table &t : fixtures::buildings())
                names << t.name;
            // mdb-tables -1 prints one name per line; catalog order is the order buildings() lists
            // the tables.
            QCOMPARE(run("mdb-ver", {path}).trimmed(), QStringLiteral("JET4"));
            QCOMPARE(run("mdb-tables", {"-1", path}).split('\n', Qt::SkipEmptyParts), names);
            for (const jettest::Table &t : fixtures::buildings())
                QCOMPARE(run("mdb-export", {path, t.name}), expectedCsv(t));
        }
    }

    void fixturesImportValueForValue()
    {
        for (const fixtures::Fixture &f : fixtures::committed()) {
            QTemporaryDir dir;
            const QString source = dir.filePath("old.mdb");
            QVERIFY(QFile::copy(fixtures::fixturePath(f.file), source));
            // The content and modification time are recorded to show the import never writes to
            // its source.
            const QByteArray before = readAll(source);
            const QDateTime modified = QFileInfo(source).lastModified();
            const QString target = dir.filePath("new.mdb");

            AccessImport import(source, target);
            QStringList steps;
            connect(&import, &AccessImport::progress, this,
                    [&](const QString &name, int done, int total) { steps << QStringLiteral("%1 %2/%3").arg(name).arg(done).arg(total); });
            const Outcome outcome = import.run();
            QCOMPARE(outcome.message, fixtures::buildingsSummary());
            QCOMPARE(int(outcome.status), int(Outcome::Imported));
            // The ten tables besides Main are counted in progress, from Oak Court to Old Place's
            // special codes, in import order.
            QCOMPARE(steps.first(), QStringLiteral("Oak Court 1/10"));
            QCOMPARE(steps.last(), QStringLiteral("SpecialCodes:Old Place 10/10"));

            auto database = db::Database::open(target);
            for (const jettest::Table &t : fixtures::buildings()) {
                // walkTo must find every table, Main included, and each must hold exactly the rows
                // written, in the same order.
                QVERIFY2(database->walkTo(t.name), qPrintable(t.name));
                QCOMPARE(normalised(rowsOf(target, t.name)), normalised(t.rows));
            }
            QCOMPARE(database->openRecordset("Main")->columnNames(),
                     (QStringList{"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"}));
            QCOMPARE(readAll(source), before);
            QCOMPARE(QFileInfo(source).lastModified(), modified);
            // Only the two databases remain: no temporary or lock file is left behind.
            QCOMPARE(entries(dir.path()), (QStringList{"new.mdb", "old.mdb"}));
        }
    }

    void badInputIsRefusedWithNothingMade_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // The compressed fixture is the base for the cut and noisy files.
        const QByteArray good = readAll(fixtures::fixturePath("buildings.mdb"));
        jettest::Options jet3, ace, locked;
        jet3.header = jettest::Header::Jet3;
        ace.header = jettest::Header::Ace;
        locked.password = QStringLiteral("secret");
        const QString name = QStringLiteral("source.mdb");

        // 10000 bytes stops inside page 2; 5 * 4096 stops at a page boundary, before the later
        // tables.
        QTest::newRow("cut inside a page") << good.left(10000) << why::damaged(name);
        QTest::newRow("cut at a page") << good.left(5 * 4096) << why::damaged(name);
        QTest::newRow("password") << jettest::jet4File(fixtures::buildings(), locked) << why::password(name);
        QTest::newRow("access 97") << jettest::jet4File({}, jet3) << why::jet3(name);
        QTest::newRow("accdb") << jettest::jet4File({}, ace) << why::ace(name);
        QTest::newRow("not access") << QByteArray(8192, 'x') << why::notAccess(name);
        // A catalog without a Main table.
        QTest::newRow("no Main") << jettest::jet4File({tenants("Oak", 2)}) << why::noMain(name);

        jettest::Table wide = mainOf({"Oak"});
        wide.columns << "Extra";
        for (QVariantList &row : wide.rows)
            row << "x";
        // mainColumns carries the column count found: 8 with Extra, and 7 when the count is right
        // but ID is a long (type 4).
        QTest::newRow("Main with an extra column") << jettest::jet4File({wide, tenants("Oak", 1)})
                                                   << why::mainColumns(name, 8);
        jettest::Table numbered = mainOf({"Oak"});
        numbered.types = {4, 10, 10, 10, 10, 10, 10};
        numbered.rows = {{1, "Add Location", "", "", "", "", ""}};
        QTest::newRow("Main with a number column") << jettest::jet4File({numbered}) << why::mainColumns(name, 7);
        jettest::Table empty = mainOf({});
        empty.rows.clear();
        QTest::newRow("Main empty") << jettest::jet4File({empty}) << why::emptyMain(name);

        // 250 tenants are allowed, as Oak shows; Elm's 251 are refused with its name and count.
        QTest::newRow("251 tenants") << jettest::jet4File({mainOf({"Oak", "Elm"}), tenants("Oak", 250), tenants("Elm", 251)})
                                     << why::tooManyTenants(name, "Elm", 251);
        jettest::Table shortTenants = tenants("Oak", 1);
        // Dropping Access Code leaves four columns in both the header and the rows.
        shortTenants.columns.removeLast();
        for (QVariantList &row : shortTenants.rows)
            row.removeLast();
        QTest::newRow("tenant table of four columns") << jettest::jet4File({mainOf({"Oak"}), shortTenants})
                                                      << why::tableColumns(name, "Oak");
        // Names that differ only in case are refused, and the message names the second one.
        QTest::newRow("names differing only in case")
            << jettest::jet4File({mainOf({"Elm", "ELM"}), tenants("Elm", 1), tenants("ELM", 1)})
            << why::refusedName(name, "ELM");

        // Valid pages up to the catalog, then noise: libmdb may crash or loop
        // on it, which must cost only the reading child.
        for (quint32 seed : {1u, 2u, 3u}) {
            QByteArray noisy = good;
            QRandomGenerator random(seed);
            // From page 2 on, about one byte in eight is replaced. The fixed seed makes each noise
            // row the same on every run.
            for (qsizetype at = 2 * 4096; at < noisy.size(); ++at)
                if (random.bounded(8) == 0)
                    noisy[at] = char(random.bounded(256));
            // An empty message marks a noise row, for which the test accepts either outcome.
            QTest::newRow(qPrintable(QStringLiteral("noise %1").arg(seed))) << noisy << QString();
        }
    }
    void badInputIsRefusedWithNothingMade()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString source = dir.filePath("source.mdb");
        writeAll(source, file);
        AccessImport import(source, dir.filePath("new.mdb"));
        const Outcome outcome = import.run();
        if (message.isEmpty()) {
            // Noise either reads as some file or is refused whole.
            QVERIFY(outcome.status == Outcome::Imported || outcome.status == Outcome::SourceRefused);
            QVERIFY(!outcome.message.isEmpty());
            // An import leaves the source and the new file; a refusal leaves only the source.
            QCOMPARE(entries(dir.path()).size(), outcome.status == Outcome::Imported ? 2 : 1);
        } else {
            QCOMPARE(outcome.message, message);
            QCOMPARE(int(outcome.status), int(Outcome::SourceRefused));
            QCOMPARE(entries(dir.path()), QStringList{"source.mdb"});
        }
        // The source is unchanged whatever the outcome.
        QCOMPARE(readAll(source), file);
    }

    void existingTargetIsNeverReplaced()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("new.mdb");
        writeAll(target, "mine");
        AccessImport import(fixtures::fixturePath("buildings.mdb"), target);
        const Outcome outcome = import.run();
        QCOMPARE(int(outcome.status), int(Outcome::TargetRefused));
        QCOMPARE(outcome.message, why::targetExists(target));
        QCOMPARE(readAll(target), QByteArray("mine"));
    }

    // A folder the user may not write in: refused, nothing made there.
    void folderThatCannotBeWrittenIsRefused()
    {
        // When rerunUnprivileged gives a status, this run only checks that it is 0 and returns;
        // otherwise the body runs here.
        if (const std::optional<int> status = testsupport::rerunUnprivileged("folderThatCannotBeWrittenIsRefused")) {
            QCOMPARE(*status, 0);
            return;
        }
        QTemporaryDir dir;
        const QString source = dir.filePath("old.mdb");
        QVERIFY(jettest::writeJet4File(source, fixtures::buildings()));
        const QString locked = dir.filePath("locked");
        QVERIFY(QDir().mkdir(locked));
        // Gives read and search permission to the owner only, so no file can be created inside.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        const QString target = locked + "/new.mdb";
        AccessImport import(source, target);
        const Outcome outcome = import.run();
        QCOMPARE(int(outcome.status), int(Outcome::TargetRefused));
        QCOMPARE(outcome.message, why::targetUnwritable(target));
        QVERIFY(entries(locked).isEmpty());
        // Write permission is restored so QTemporaryDir can remove the folder.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cancelLeavesNoFile()
    {
        QTemporaryDir dir;
        AccessImport import(fixtures::fixturePath("buildings.mdb"), dir.filePath("new.mdb"));
        // cancel is called from the first progress signal, so the import stops partway and must
        // remove what it began.
        connect(&import, &AccessImport::progress, &import, &AccessImport::cancel);
        const Outcome outcome = import.run();
        QCOMPARE(int(outcome.status), int(Outcome::Cancelled));
        QCOMPARE(outcome.message, why::cancelled());
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // One damaged data page of a tenant table: libmdb ends the table early
    // without a word. The rows before it are imported, the summary names
    // the table and how far it read, and the command line says "partly done".
    void aTableReadShortIsNamedAndPartlyDone()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("old.mdb");
        QByteArray bytes = jettest::jet4File({mainOf({"Oak", "Elm"}), tenants("Oak", 250), tenants("Elm", 3)});
        const qsizetype at = bytes.indexOf(QByteArray("T\0" "2\0" "0\0" "0\0", 8)); // tenant T200, stored as UTF-16
        QVERIFY(at > 0);
        // at / 4096 * 4096 rounds down to the start of the page that holds T200. Oak's 250 rows
        // span several pages, so rows on earlier pages are still read.
        bytes.replace(at / 4096 * 4096, 4096, QByteArray(4096, '\0'));
        writeAll(source, bytes);

        AccessImport import(source, dir.filePath("new.mdb"));
        const Outcome outcome = import.run();
        QCOMPARE(int(outcome.status), int(Outcome::Imported));
        const qsizetype read = rowsOf(dir.filePath("new.mdb"), "Oak").size();
        QVERIFY(read < 250);
        QCOMPARE(rowsOf(dir.filePath("new.mdb"), "Elm").size(), 3);
        const QString named = QStringLiteral("Oak (%1 of 250 rows)").arg(read);
        QCOMPARE(outcome.summary.readShort, QStringList{named});
        QVERIFY2(outcome.message.endsWith("; 1 table could not be read whole, the file is damaged there: " + named),
                 qPrintable(outcome.message));

        int status = -1;
        QString err;
        // The command line, run on the same file, must print the same summary on stdout, say
        // "Imported in part" on stderr, exit with 6 and import as many rows.
        const QString out = run(CLI_PATH, {"import-access", source, "--db", dir.filePath("cli.mdb")}, &status, &err);
        QCOMPARE(out.trimmed(), outcome.message);
        QVERIFY2(err.contains("Imported in part: " + source + " is damaged"), qPrintable(err));
        QCOMPARE(status, 6);
        QCOMPARE(rowsOf(dir.filePath("cli.mdb"), "Oak").size(), read);
    }

    void commandLineImports()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("old.mdb");
        QVERIFY(QFile::copy(fixtures::fixturePath("buildings.mdb"), source));
        int status = -1;
        QString err;
        // Without --db, the target is the proposed name beside the source, old-imported.mdb.
        QCOMPARE(run(CLI_PATH, {"import-access", source}, &status, &err), fixtures::buildingsSummary() + "\n");
        QCOMPARE(status, 0);
        QVERIFY(!err.contains("Reading")); // no progress line off a terminal
        // Main keeps all four rows, the hint and the deleted building included.
        QCOMPARE(rowsOf(dir.filePath("old-imported.mdb"), "Main").size(), 4);

        const QString chosen = dir.filePath("chosen.mdb");
        run(CLI_PATH, {"import-access", source, "--db", chosen}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(rowsOf(chosen, "Oak Court").size(), 250);

        run(CLI_PATH, {"import-access", source, "--db", chosen}, &status, &err);
        // A target that already exists gives status 1.
        QCOMPARE(status, 1);
        QCOMPARE(err.trimmed(), why::targetExists(chosen));

        const QString old = dir.filePath("old97.mdb");
        jettest::Options jet3;
        jet3.header = jettest::Header::Jet3;
        QVERIFY(jettest::writeJet4File(old, {}, jet3));
        run(CLI_PATH, {"import-access", old}, &status, &err);
        // A refused source gives status 3, and no proposed target file is made.
        QCOMPARE(status, 3);
        QCOMPARE(err.trimmed(), why::jet3(old));
        QVERIFY(!QFileInfo::exists(dir.filePath("old97-imported.mdb")));

        run(CLI_PATH, {"import-access", dir.filePath("missing.mdb")}, &status, &err);
        QCOMPARE(status, 3);
        // cannotOpen names the file without its folder.
        QCOMPARE(err.trimmed(), why::cannotOpen("missing.mdb"));

        run(CLI_PATH, {"import-access"}, &status);
        // No source argument gives status 2.
        QCOMPARE(status, 2);
    }
};


QTEST_GUILESS_MAIN(ImportTest)

#include "tst_import.moc"
