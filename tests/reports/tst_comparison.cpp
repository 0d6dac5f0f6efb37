// The three comparisons as tables, the difference lines the command-line
// tool prints, and the comparison's report layout.
#include "reports/comparison.h"
#include "settings/settingscompare.h"
#include "specialcodes/specialcodescompare.h"
#include "tenants/tenantcompare.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"
#include "support/settingsvalues.h"

#include <QElapsedTimer>
#include <QTest>

using reports::ComparedField;
using settings::SettingsValues;
using testsupport::newBuildingSettings;
using testsupport::settingsWith;

// Registering these types lets QTest use them as data columns, so that addColumn and QFETCH can
// carry whole settings and code sets.
Q_DECLARE_METATYPE(SettingsValues)
Q_DECLARE_METATYPE(specialcodes::Codes)

namespace {

// Builds a database-style tenant line whose name is "Name <id>" and whose unit is "1" followed by
// the id, so rows differ only in id, code and phone. For example, dbLine("3", "907050", "5550303")
// passes {"3", "Name 3", "13", "5550303", "907050"} to TenantListLine.
QString dbLine(const QString &id, const QString &code, const QString &phone)
{
    return tenants::TenantListLine({id, "Name " + id, "1" + id, phone, code});
}

// What a read of `record` gives when the controller holds that code and phone.
QString heldLine(int record, const QString &dbStyleLine)
{
    // Takes the part of the write message after its first '+'. If there is no '+', indexOf gives
    // -1 and mid(0) keeps the whole message.
    const QString message = tenants::tenantWriteMessage(record, dbStyleLine);
    QString reply = message.mid(message.indexOf('+') + 1);
    reply.replace(':', 'A');
    // The reply is labelled with a one-based number, so record 0 reads back as tenant "1". The
    // "\r" ends the reply the way lineOfTenantReply is given it here.
    return tenants::lineOfTenantReply(QString::number(record + 1), record, reply + "\r");
}

// The list index is used as the record number, so a shorter list stands for a controller that
// holds fewer records.
QStringList heldLines(const QStringList &databaseLines)
{
    QStringList lines;
    for (int i = 0; i < databaseLines.size(); ++i)
        lines << heldLine(i, databaseLines[i]);
    return lines;
}

// The second tenant has placeholder code and phone and the third has an undashed phone, so one set
// covers both placeholder and plain values.
QStringList threeTenants()
{
    return {dbLine("1", "1234", "555-0101"), dbLine("2", "-", "--------"), dbLine("3", "907050", "5550303")};
}

} // namespace

// Each data row states the expected difference lines as "label: database → controller", with the
// database always passed before the controller.
class ComparisonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsDifferences_data()
    {
        QTest::addColumn<SettingsValues>("controller");
        QTest::addColumn<QStringList>("lines");
        // With no changes, the built-in building settings produce no lines.
        QTest::newRow("same") << newBuildingSettings() << QStringList{};
        // The building's empty PBX number is listed as "(none)", as the last row shows, yet an
        // empty controller value counts as equal to it.
        QTest::newRow("no PBX read back as (none) or typed empty")
            << settingsWith([](SettingsValues &v) { v.pbxNumber = ""; }) << QStringList{};
        // relayTimes index 2 is labelled "Entry Point 3", so relay times are numbered from one.
        QTest::newRow("one relay time")
            << settingsWith([](SettingsValues &v) { v.relayTimes[2] = "07"; })
            << QStringList{"Entry Point 3 relay time: 05 \u2192 07"};
        QTest::newRow("facility code and a switch")
            << settingsWith([](SettingsValues &v) {
                   // Facility code index 5 reads "Entry Point 2 facility code 2". With 16 codes
                   // over 4 entry points, 5 / 4 = 1 gives entry point 2 and 5 % 4 = 1 gives code
                   // 2.
                   v.facilityCodes[5] = "123";
                   v.ringThruEnabled = true;
               })
            << QStringList{"Entry Point 2 facility code 2: 000 \u2192 123", "ring-thru mode: Disabled \u2192 Enabled"};
        QTest::newRow("a short read leaves fields empty")
            << settingsWith([](SettingsValues &v) {
                   // An empty controller value is shown as "(empty)" rather than as a blank.
                   v.securityCode = "";
                   v.emergencyEnabled = false;
               })
            << QStringList{"security code: 502917 \u2192 (empty)",
                           "emergency number dialing: Enabled \u2192 Disabled"};
        QTest::newRow("PBX number") << settingsWith([](SettingsValues &v) { v.pbxNumber = "12"; })
                                    << QStringList{"PBX number: (none) \u2192 12"};
    }
    void settingsDifferences()
    {
        QFETCH(SettingsValues, controller);
        QFETCH(QStringList, lines);
        const reports::Comparison c = settings::compareSettings("Elm", newBuildingSettings(), controller);
        QCOMPARE(reports::differenceLines(c), lines);
        // differences() must equal the number of printed lines, so fields that do not differ are
        // kept in fields but are not counted.
        QCOMPARE(c.differences(), lines.size());
        // Every value is listed, differing or not: 4 times, 16 codes, 4 values, 3 switches.
        QCOMPARE(c.fields.size(), 27);
    }

    void codesDifferences_data()
    {
        QTest::addColumn<specialcodes::Codes>("database");
        QTest::addColumn<specialcodes::Codes>("controller");
        QTest::addColumn<QStringList>("lines");
        // Two of the six slots are empty, so the "empty read" row tests that a slot empty on both
        // sides yields no line.
        const specialcodes::Codes six{"1234", "", "5678", "102030", "", "9999"};
        QTest::newRow("same") << six << six << QStringList{};
        specialcodes::Codes changed = six;
        // Index 0 is the Master Entry Code and index i from 1 up is "Maintenance Entry Code i", so
        // changed[4] is shown as code 4.
        changed[0] = "1235";
        changed[4] = "4444";
        QTest::newRow("master and one maintenance")
            << six << changed
            << QStringList{"Master Entry Code: 1234 \u2192 1235", "Maintenance Entry Code 4: (empty) \u2192 4444"};
        // Against a default (all-empty) Codes, only the four filled slots differ: 0, 2, 3 and 5.
        QTest::newRow("empty read") << six << specialcodes::Codes{}
                                    << QStringList{"Master Entry Code: 1234 \u2192 (empty)",
                                                   "Maintenance Entry Code 2: 5678 \u2192 (empty)",
                                                   "Maintenance Entry Code 3: 102030 \u2192 (empty)",
                                                   "Maintenance Entry Code 5: 9999 \u2192 (empty)"};
    }
    void codesDifferences()
    {
        QFETCH(specialcodes::Codes, database);
        QFETCH(specialcodes::Codes, controller);
        QFETCH(QStringList, lines);
        QCOMPARE(reports::differenceLines(specialcodes::compareCodes("Elm", database, controller)), lines);
    }

    void tenantDifferences_data()
    {
        QTest::addColumn<QStringList>("database");
        QTest::addColumn<QStringList>("controller");
        QTest::addColumn<QStringList>("lines");
        const QStringList three = threeTenants();
        // Writing each line and reading it back must give no differences, so the "-" code and the
        // dashed phone compare equal to whatever the controller returns for them.
        QTest::newRow("held as written: placeholders and dashes agree") << three << heldLines(three) << QStringList{};
        QStringList edited = three;
        edited[0] = dbLine("1", "1239", "555-0101");
        edited[2] = dbLine("3", "907050", "5550304");
        QTest::newRow("two tenants") << three << heldLines(edited)
                                     << QStringList{"1 code: 1234 \u2192 1239", "3 phone: 5550303 \u2192 5550304"};
        // Tenants missing from the controller are reported once per location as "(present) →
        // (absent)" and not field by field.
        QTest::newRow("short read: locations in the database only")
            << three << heldLines(three.mid(0, 1))
            << QStringList{"2 location: (present) \u2192 (absent)", "3 location: (present) \u2192 (absent)"};
        QTest::newRow("empty read") << three << QStringList{}
                                    << QStringList{"1 location: (present) \u2192 (absent)",
                                                   "2 location: (present) \u2192 (absent)",
                                                   "3 location: (present) \u2192 (absent)"};
        // Records 4 to 9 are blank, record 10 is filled, and record 2 gets a new code. Blank
        // controller records do not count as locations. "10" is listed after "2", which is numeric
        // order, whereas text order would put it first.
        QStringList longer = three;
        for (int location = 4; location < 10; ++location)
            longer << dbLine(QString::number(location), "", "");
        longer << dbLine("10", "4444", "5551010");
        longer[1] = dbLine("2", "2222", "--------");
        QTest::newRow("controller only: blank records are no locations, and 10 sorts after 2")
            << three << heldLines(longer)
            << QStringList{"2 code: - \u2192 2222", "10 location: (absent) \u2192 (present)"};
        // A record that exists in the database but is emptied on the controller stays a location:
        // its code and phone differ as "(empty)" rather than being reported absent.
        QTest::newRow("a controller record emptied")
            << three << heldLines({three[0], three[1], dbLine("3", "", "")})
            << QStringList{"3 code: 907050 \u2192 (empty)", "3 phone: 5550303 \u2192 (empty)"};
    }
    void tenantDifferences()
    {
        QFETCH(QStringList, database);
        QFETCH(QStringList, controller);
        QFETCH(QStringList, lines);
        const reports::Comparison c = tenants::compareTenants("Elm", database, controller);
        QCOMPARE(reports::differenceLines(c), lines);
        QCOMPARE(c.differences(), lines.size());
    }

    // Tests the 29-character name, which shifts the written line so that the controller does not
    // hold the tenant's own code and phone.
    void aFieldPastItsPlaceIsADifference()
    {
        // Written from the shifted line, the controller holds what the wire
        // form says; the tenant's own code and phone are not there.
        const QStringList database{tenants::TenantListLine({"1", QString(29, 'N'), "1A", "5550301", "4321"})};
        // Both the code and the phone differ, and every compared field is marked differing.
        const reports::Comparison c = tenants::compareTenants("Elm", database, heldLines(database));
        QCOMPARE(c.differences(), 2);
        // The count text uses the plural form for two.
        QCOMPARE(reports::differenceCount(c.differences()), QStringLiteral("2 differences"));
        for (const ComparedField &f : c.fields)
            QVERIFY(f.differs);
    }

    // The controller holds records 0 and 1 and a tenant "4" at index 3, and has nothing at index
    // 2. The differing list is then in location order: "3" only in the database, then "4" only in
    // the controller.
    void tenantOneSideKinds()
    {
        const QStringList three = threeTenants();
        QStringList held = heldLines(three.mid(0, 2));
        // heldLine numbers the record as record + 1, so index 3 comes back as tenant "4".
        held << heldLine(3, dbLine("4", "1111", ""));
        const QList<ComparedField> diffs = tenants::compareTenants("Elm", three, held).differing();
        QCOMPARE(diffs.size(), 2);
        QCOMPARE(diffs[0].kind, ComparedField::Kind::OnlyInDatabase);
        QCOMPARE(diffs[0].location, QStringLiteral("3"));
        QCOMPARE(diffs[1].kind, ComparedField::Kind::OnlyInController);
        QCOMPARE(diffs[1].location, QStringLiteral("4"));
    }

    // changedRecords returns the zero-based indexes of the records to write. Name and unit changes
    // are ignored, and a known state that was read back matches the lines that produced it.
    void changedRecords_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QList<int>>("records");
        const QStringList three = threeTenants();
        QTest::newRow("nothing changed") << three << three << QList<int>{};
        QTest::newRow("names and units are not sent")
            << three << QStringList{tenants::TenantListLine({"1", "Other", "9", "555-0101", "1234"}), three[1], three[2]}
            << QList<int>{};
        QTest::newRow("a known state read back equals what was written") << heldLines(three) << three << QList<int>{};
        QStringList edited = three;
        edited[1] = dbLine("2", "4321", "--------");
        QTest::newRow("one code") << three << edited << QList<int>{1};
        // Every position past the end of the known list is included: known has 1 entry and current
        // has 3, giving {1, 2}.
        QTest::newRow("new locations past the known ones")
            << three.mid(0, 1) << three << QList<int>{1, 2};
        // With nothing known, every current record is listed.
        QTest::newRow("nothing known") << QStringList{} << three << QList<int>{0, 1, 2};
    }
    void changedRecords()
    {
        QFETCH(QStringList, known);
        QFETCH(QStringList, current);
        QFETCH(QList<int>, records);
        QCOMPARE(tenants::changedRecords(known, current), records);
    }

    // Only tenant 1's code differs. Index 2 of the file lines is the title, 6 is the count, 8 is
    // the column heading, and the rows start at 10.
    void reportMarksEveryDifference()
    {
        const QStringList three = threeTenants();
        QStringList held = heldLines(three);
        held[0] = heldLine(0, dbLine("1", "1239", "555-0101"));
        const reports::Report r =
            reports::comparisonReport(tenants::compareTenants("Elm", three, held), QDate(2026, 12, 10));
        QCOMPARE(r.fileLines[2], QStringLiteral("               Elm Tenant List: Database and Tarvix"));
        QCOMPARE(r.fileLines[6], QStringLiteral("1 difference"));
        QCOMPARE(r.fileLines[8],
                 QStringLiteral("    LOCATION         FIELD                     DATABASE                          TARVIX"));
        // A differing row starts with "≠" and three spaces. An equal row starts with four spaces
        // instead, keeping the columns aligned.
        QCOMPARE(r.fileLines[10],
                 QStringLiteral("\u2260   1                code                      1234                              1239"));
        // The controller's phone reads back as 5550101 while the database holds 555-0101. The row
        // is still unmarked, so the two forms compare equal.
        QCOMPARE(r.fileLines[11], QStringLiteral("    1                phone                     555-0101"
                                                 "                          5550101"));
        // The 10 header lines are followed by 6 rows: three tenants with two fields each.
        QCOMPARE(r.fileLines.size(), 10 + 6);
        // The printout carries the same marked rows under its title.
        QCOMPARE(r.printLines[6], (reports::PrintLine{"              Elm", 16, true}));
        QVERIFY(std::any_of(r.printLines.cbegin(), r.printLines.cend(),
                            [&r](const reports::PrintLine &p) { return p.text == r.fileLines[10]; }));
        // The proposed name is the building name followed directly by "TenantListCompare".
        QCOMPARE(r.proposedName, QStringLiteral("ElmTenantListCompare"));
    }

    // Each data set's report proposes its own name, and a value of the whole
    // controller shows where it sits.
    void reportsOfEachDataSet_data()
    {
        QTest::addColumn<reports::Comparison>("comparison");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("row");
        // Comparing empty values gives no marked rows, so the expected prefix begins with the
        // four-space unmarked indent.
        QTest::newRow("settings") << settings::compareSettings("Elm", {}, {}) << "ElmSettingsCompare"
                                  << "    All Entry Points relay activation code";
        QTest::newRow("special codes") << specialcodes::compareCodes("Elm", {}, {}) << "ElmSpecialCodesCompare"
                                       << "    All Entry Points Master Entry Code";
    }
    void reportsOfEachDataSet()
    {
        QFETCH(reports::Comparison, comparison);
        QFETCH(QString, row);
        const reports::Report r = reports::comparisonReport(comparison, QDate(2026, 12, 10));
        QTEST(r.proposedName, "proposed");
        // On failure, the whole report is printed so that the missing row can be seen.
        QVERIFY2(std::any_of(r.fileLines.cbegin(), r.fileLines.cend(),
                             [&row](const QString &line) { return line.startsWith(row); }),
                 qPrintable(r.fileLines.join('\n')));
    }

    void countLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero uses the wording "No differences", one uses the singular, and any other count uses
        // the plural.
        QTest::newRow("none") << 0 << "No differences";
        QTest::newRow("one") << 1 << "1 difference";
        QTest::newRow("many") << 3 << "3 differences";
    }
    void countLine()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(reports::differenceCount(count), text);
    }
};

// qExec returns 0 when every test passes and nonzero otherwise; main adds the three results
// together.
int runComparisonTest(int argc, char **argv)
{
    ComparisonTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_comparison.moc"
#include "support/settingsvalues.h"
