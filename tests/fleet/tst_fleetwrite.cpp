// The plan of a write to many, before any line is touched: which field one
// value goes into, what the field's own rules refuse, each building's values
// checked with the value in place, and the line the confirmation shows.
// Also the count of buildings at once, kept in the application folder.
#include "fleet/fleetrunner.h"
#include "fleet/fleetwrite.h"
#include "history/historyentry.h"
#include "support/settingsvalues.h"
#include "tenants/tenantline.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using fleet::WriteChoice;

namespace {

// Builds one tenant list line with a fixed suite and phone, so each case varies only the id, name
// and code.
QString line(const QString &id, const QString &name, const QString &code)
{
    return tenants::TenantListLine({id, name, "1A", "5550100", code});
}

// The building every planning case starts from. It has a network way, new-building settings, two
// of its six special codes filled, and two tenant lines. A case's Change edits a copy of it.
fleet::StoredBuilding oak()
{
    fleet::StoredBuilding b;
    b.building = "Oak";
    b.way = fleet::Way{comm::NetworkAddress{"127.0.0.1", 4001, false}, {}, 1};
    b.settings = testsupport::newBuildingSettings();
    b.codes = {"123456", "2345", "", "", "", ""};
    b.tenantLines = {line("1", "Ann", "1203"), line("2", "Bo", "2203")};
    return b;
}

using Change = std::function<void(fleet::StoredBuilding &)>;

} // namespace

// These declarations let QTest data columns carry WriteChoice values and Change callables.
Q_DECLARE_METATYPE(WriteChoice)
Q_DECLARE_METATYPE(Change)

class FleetWriteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // fieldIndex gives a field's position in its data set's list, or -1. A name may be the screen
    // caption or the box's short name, in any case and with blanks around it. A settings name is
    // not found among the codes, and the tenant list has no fields at all.
    void fieldsAreFoundByScreenOrShortName_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("a code by its caption") << history::kCodes << "Master Entry Code" << 0;
        QTest::newRow("a code by its box") << history::kCodes << "Maintenance3" << 3;
        QTest::newRow("a setting by its box, as show names it") << history::kSettings << "PBXNumber" << 5;
        QTest::newRow("any case, blanks around") << history::kSettings << " pbx number " << 5;
        QTest::newRow("a facility code") << history::kSettings << "Entry Point 2 Facility Code 3" << 14;
        QTest::newRow("a relay time") << history::kSettings << "Entry Point 4 Relay Time" << 3;
        QTest::newRow("no such code") << history::kCodes << "Door Code" << -1;
        QTest::newRow("a setting's name among the codes") << history::kCodes << "PBX Number" << -1;
        QTest::newRow("the tenant list has none") << history::kTenants << "Name" << -1;
    }
    void fieldsAreFoundByScreenOrShortName()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(fleet::fieldIndex(dataSet, name), index);
        // The round trip proves that the names the window offers from fieldNames lead back to the
        // same index.
        if (index >= 0) // the list the window offers names the same field
            QCOMPARE(fleet::fieldIndex(dataSet, fleet::fieldNames(dataSet)[index]), index);
    }

    // Built positionally, a WriteChoice is data set, changes-only flag, field index and value.
    // refusedChoice returns an empty string when the choice is allowed and the refusal text
    // otherwise. Changes-only is allowed for the tenant list alone, and one value can be set only
    // in the settings or the codes.
    void theChoiceIsCheckedByTheFieldsOwnRules_data()
    {
        QTest::addColumn<WriteChoice>("choice");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("whole settings") << WriteChoice{history::kSettings} << "";
        QTest::newRow("changes only of the tenants") << WriteChoice{history::kTenants, true} << "";
        QTest::newRow("changes only of the settings")
            << WriteChoice{history::kSettings, true} << fleet::kChangesOnlyTenants;
        QTest::newRow("changes only of the codes") << WriteChoice{history::kCodes, true} << fleet::kChangesOnlyTenants;
        QTest::newRow("one value in the tenant list")
            << WriteChoice{history::kTenants, false, 0, "x"} << "One value can be set in the settings or the special codes only";
        // The codes list has six entries, indexes 0 to 5, so field 6 is past its end.
        QTest::newRow("a field past the list") << WriteChoice{history::kCodes, false, 6, "1"} << "There is no such field";
        QTest::newRow("a letter in a code")
            << WriteChoice{history::kCodes, false, 0, "12a4"} << "Master Entry Code: This digit must be a number from 0 - 9";
        QTest::newRow("a master code too long") << WriteChoice{history::kCodes, false, 0, "1234567"}
                                                << "Master Entry Code: The master entry code cannot be more than six digits long";
        // An empty maintenance code is allowed, since it withdraws that code, and "(none)" is
        // allowed for the PBX number.
        QTest::newRow("a maintenance code withdrawn") << WriteChoice{history::kCodes, false, 2, ""} << "";
        QTest::newRow("a PBX number with * and #") << WriteChoice{history::kSettings, false, 5, "9*#"} << "";
        QTest::newRow("no PBX") << WriteChoice{history::kSettings, false, 5, "(none)"} << "";
        QTest::newRow("a PBX number too long") << WriteChoice{history::kSettings, false, 5, "9999"}
                                               << "PBX Number: The PBX number cannot be more than three digits long";
        QTest::newRow("a letter in a facility code") << WriteChoice{history::kSettings, false, 8, "0x1"}
                                                     << "Entry Point 1 Facility Code 1: This digit must be a number from 0 - 9";
    }
    void theChoiceIsCheckedByTheFieldsOwnRules()
    {
        QFETCH(WriteChoice, choice);
        QFETCH(QString, refusal);
        QCOMPARE(fleet::refusedChoice(choice), refusal);
    }

    // planWrite is run on a copy of oak() after the row's Change. confirmLine shows either the
    // building's summary or its refusal. records lists the tenant record indexes the job would
    // send, and whole settings or codes send none.
    void eachBuildingIsPlannedWithItsOwnValues_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<WriteChoice>("choice");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QList<int>>("records"); // tenant records sent
        const Change none = [](fleet::StoredBuilding &) {};
        QTest::newRow("whole settings") << none << WriteChoice{history::kSettings} << "Oak: the whole settings"
                                        << QList<int>{};
        QTest::newRow("whole codes") << none << WriteChoice{history::kCodes} << "Oak: the whole special codes"
                                     << QList<int>{};
        QTest::newRow("one code") << none << WriteChoice{history::kCodes, false, 0, "654321"}
                                  << "Oak: Master Entry Code = 654321" << QList<int>{};
        QTest::newRow("a code withdrawn") << none << WriteChoice{history::kCodes, false, 1, ""}
                                          << "Oak: Maintenance Entry Code 1 = (empty)" << QList<int>{};
        QTest::newRow("one setting") << none << WriteChoice{history::kSettings, false, 5, "9"}
                                     << "Oak: PBX Number = 9" << QList<int>{};
        // Setting one field is still judged by the check of the whole settings, with the new value
        // in place. Here the Security Code refusal comes from that whole check.
        QTest::newRow("a setting the whole check refuses")
            << none << WriteChoice{history::kSettings, false, 7, "123"}
            << "Oak: Security Code: The Security Code must be six digits long" << QList<int>{};
        // A bad value already stored refuses the plan even though the value being set is a
        // different, valid field.
        QTest::newRow("a stored value the whole check refuses, with another value set")
            << Change([](fleet::StoredBuilding &b) { b.settings.facilityCodes[2] = "300"; })
            << WriteChoice{history::kSettings, false, 5, "9"}
            << "Oak: Entry Point 1 Facility Code 3: The Facility Code must be a number between 0 and 255" << QList<int>{};
        QTest::newRow("stored codes the check refuses")
            << Change([](fleet::StoredBuilding &b) { b.codes[3] = "12"; }) << WriteChoice{history::kCodes}
            << "Oak: Maintenance Entry Code 3: Maintenance Entry Codes must be from four to six digits long"
            << QList<int>{};
        // The single-field rule in refusedChoice only covers a master code that is too long. The
        // whole codes check is what refuses "12" as too short.
        QTest::newRow("one code set to a short one")
            << none << WriteChoice{history::kCodes, false, 0, "12"}
            << "Oak: Master Entry Code: The Master Entry Code must be from four to six digits long" << QList<int>{};
        QTest::newRow("no way set") << Change([](fleet::StoredBuilding &b) { b.way.reset(); })
                                    << WriteChoice{history::kCodes} << "Oak: no way to reach its controller is set"
                                    << QList<int>{};
        QTest::newRow("whole tenant list") << none << WriteChoice{history::kTenants}
                                           << "Oak: the whole tenant list (2 records)" << QList<int>{0, 1};
        // This refusal is phrased around the building's name rather than starting with "Oak:".
        QTest::newRow("tenant list not started")
            << Change([](fleet::StoredBuilding &b) { b.tenantsStarted = false; }) << WriteChoice{history::kTenants}
            << "The tenant list of \"Oak\" has not been started" << QList<int>{};
        // Changes-only needs a known state from the history to compare against, and oak() starts
        // with none.
        QTest::newRow("changes only, nothing known")
            << none << WriteChoice{history::kTenants, true}
            << "The history of \"Oak\" holds no verified write or full read of its tenant list to write changes against"
            << QList<int>{};
        // The known state holds Bo with code 9999 while the stored line has 2203. Only record 1
        // differs, so only it is sent.
        QTest::newRow("changes only: one tenant changed since the last write")
            << Change([](fleet::StoredBuilding &b) {
                   b.known = history::KnownState{{line("1", "Ann", "1203"), line("2", "Bo", "9999")}, "a write"};
               })
            << WriteChoice{history::kTenants, true} << "Oak: 1 changed tenant(s)" << QList<int>{1};
        // The known state holds only Ann, so Bo at record 1 counts as changed and is the one
        // record sent.
        QTest::newRow("changes only: a tenant added")
            << Change([](fleet::StoredBuilding &b) { b.known = history::KnownState{{line("1", "Ann", "1203")}, "a read"}; })
            << WriteChoice{history::kTenants, true} << "Oak: 1 changed tenant(s)" << QList<int>{1};
    }
    void eachBuildingIsPlannedWithItsOwnValues()
    {
        QFETCH(Change, change);
        QFETCH(WriteChoice, choice);
        QFETCH(QString, confirm);
        QFETCH(QList<int>, records);
        fleet::StoredBuilding stored = oak();
        change(stored);
        const fleet::PlannedWrite plan = fleet::planWrite(stored, choice);
        QCOMPARE(fleet::confirmLine(plan), confirm);
        // A refused plan carries no job, so there is nothing more to compare.
        if (!plan.job)
            return;
        const fleet::WriteJob &job = *plan.job;
        QCOMPARE(job.dataSet, choice.dataSet);
        QCOMPARE(job.records, records);
        // The value set goes in; every other value of the building is kept.
        if (choice.dataSet == history::kCodes) {
            // The expected codes are the stored ones with just the chosen field replaced. When
            // field is -1, the whole stored list is expected unchanged.
            specialcodes::Codes expected = stored.codes;
            if (choice.field >= 0)
                expected[size_t(choice.field)] = choice.value;
            QCOMPARE(job.codes, expected);
        } else if (choice.dataSet == history::kSettings) {
            settings::SettingsValues expected = stored.settings;
            // Settings are addressed by box name through boxText, using the same index that
            // fieldIndex returned.
            if (choice.field >= 0)
                settings::boxText(expected, settings::boxNames()[choice.field]) = choice.value;
            QCOMPARE(job.settings, expected);
        }
        // What the database keeps after the controller acknowledges it.
        QCOMPARE(fleet::storesAfterWrite(job),
                 choice.dataSet == history::kSettings || (choice.dataSet == history::kCodes && choice.field >= 0));
    }

    // savedParallel reads Fleet/Parallel from tarvix.ini in the given folder. A count from 1 to 16
    // is kept as it is. A missing file, 0, 17 or text gives kDefaultParallel.
    void theCountAtOnceIsKeptInTheApplicationFolder_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("no file") << QByteArray() << fleet::kDefaultParallel;
        QTest::newRow("kept") << QByteArray("[Fleet]\nParallel=9\n") << 9;
        QTest::newRow("the most") << QByteArray("[Fleet]\nParallel=16\n") << 16;
        QTest::newRow("past the most") << QByteArray("[Fleet]\nParallel=17\n") << fleet::kDefaultParallel;
        QTest::newRow("none at once") << QByteArray("[Fleet]\nParallel=0\n") << fleet::kDefaultParallel;
        QTest::newRow("not a number") << QByteArray("[Fleet]\nParallel=many\n") << fleet::kDefaultParallel;
    }
    void theCountAtOnceIsKeptInTheApplicationFolder()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QTemporaryDir folder;
        if (!file.isEmpty()) {
            QFile ini(folder.filePath("tarvix.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // A database section is written ahead of the fleet one, so the last check can tell
            // whether saving kept it.
            ini.write("[Database]\nServer=\"postgresql://db.example.org/tarvix\"\n" + file);
            // Left by an earlier run: QSettings knows a file again by its size and time.
            QVERIFY(ini.flush());
            QVERIFY(ini.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        QCOMPARE(fleet::savedParallel(folder.path()), count);
        // Keeping a count keeps the file's other values.
        QVERIFY(fleet::saveParallel(folder.path(), 40));
        QCOMPARE(fleet::savedParallel(folder.path()), fleet::kMostParallel);
        QVERIFY(fleet::saveParallel(folder.path(), 3));
        QCOMPARE(fleet::savedParallel(folder.path()), 3);
        QFile ini(folder.filePath("tarvix.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The database line survives only when the file existed beforehand. Otherwise the saved
        // file holds just the count.
        QCOMPARE(ini.readAll().contains("db.example.org"), !file.isEmpty());
    }
};

QTEST_GUILESS_MAIN(FleetWriteTest)
#include "tst_fleetwrite.moc"
