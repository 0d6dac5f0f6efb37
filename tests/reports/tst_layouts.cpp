// The three report layouts against golden files, byte for byte, and their
// printouts as lines. "{DATE}" in a golden file stands for the system's short date.
#include "reports/reportflow.h"
#include "settings/settingsreport.h"
#include "specialcodes/specialcodesreport.h"
#include "tenants/tenantline.h"
#include "tenants/tenantreport.h"
#include "support/appfixture.h"

#include <QFile>
#include <QTest>

namespace {

// A fixed date makes the "{DATE}" substitution and the printed date lines reproducible.
const QDate kDate(2026, 12, 12);

QByteArray golden(const QString &name)
{
    // GOLDEN_DIR is a string macro that is concatenated at compile time with "/".
    QFile file(QStringLiteral(GOLDEN_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing golden file " + name.toUtf8() + ">";
    // Each "{DATE}" is replaced with the short form of kDate, encoded as UTF-8.
    return file.readAll().replace("{DATE}", reports::shortDate(kDate).toUtf8());
}

// Keeps only each print line's text, so that printouts can be compared as plain strings.
QStringList texts(const QList<reports::PrintLine> &lines)
{
    QStringList all;
    for (const reports::PrintLine &line : lines)
        all << line.text;
    return all;
}

} // namespace

class ReportLayoutsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void specialCodesFile_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("fromDatabase");
        QTest::addColumn<QString>("goldenFile");
        QTest::newRow("full codes from the database")
            << QStringList{"123456", "2345", "34567", "456789", "567890", "678901"} << true << "specialcodes-full.txt";
        QTest::newRow("six empty codes read from the controller")
            << QStringList(6, QString()) << false << "specialcodes-empty.txt";
    }
    void specialCodesFile()
    {
        QFETCH(QStringList, codes);
        QFETCH(bool, fromDatabase);
        QFETCH(QString, goldenFile);
        specialcodes::Codes shown;
        // Each row supplies exactly six codes, which std::copy writes into shown without any
        // bounds check.
        std::copy(codes.begin(), codes.end(), shown.begin());
        const reports::Report report = specialcodes::specialCodesReport("Oak Court", shown, fromDatabase, kDate);
        QCOMPARE(reports::fileBytes(report.fileLines), golden(goldenFile));
        // The proposed name is the building name followed, without a space, by "Database" or
        // "Tarvix", depending on the source.
        QCOMPARE(report.proposedName, fromDatabase ? QStringLiteral("Oak CourtDatabase") : QStringLiteral("Oak CourtTarvix"));
        // Special-code reports save as a "file" and do not ask for confirmation in Save As. The
        // tenant list below differs on both points.
        QCOMPARE(report.savedThing, QStringLiteral("file"));
        QVERIFY(!report.confirmSaveAs);
    }

    void specialCodesPrintout()
    {
        const specialcodes::Codes shown{"123456", "2345", "", "", "", "9"};
        const reports::Report report = specialcodes::specialCodesReport("Oak Court", shown, true, kDate);
        QCOMPARE(report.printLines.size(), 21);
        QCOMPARE(report.printLines[6], (reports::PrintLine{QString(14, ' ') + "Oak Court", 16, true}));
        const QStringList lines = texts(report.printLines);
        QCOMPARE(lines[9], QString(15, ' ') + "Oak Court Special Codes: Database");
        QCOMPARE(lines[10], QString(15, ' ') + "Printed " + reports::shortDate(kDate));
        QCOMPARE(lines[13].indexOf("123456"), 58); // every code starts in column 59
        QCOMPARE(lines[16].indexOf("2345"), 58);
        QCOMPARE(lines[20].indexOf("9"), 58);
        QCOMPARE(lines[15], QString());
    }

    void settingsFile_data()
    {
        QTest::addColumn<bool>("noPbx");
        QTest::addColumn<QString>("goldenFile");
        QTest::newRow("full-width values from the database") << false << "settings-full.txt";
        QTest::newRow("(none) read from the controller") << true << "settings-none.txt";
    }
    void settingsFile()
    {
        QFETCH(bool, noPbx);
        QFETCH(QString, goldenFile);
        settings::SettingsValues values;
        // The "(none)" row stands for values read from the controller. The third argument of
        // settingsReport is true only for the other row.
        if (noPbx) {
            values.relayTimes = {"05", "05", "05", "05"};
            values.facilityCodes.fill("000");
            values.relayCode = "72";
            values.pbxNumber = "(none)";
            values.maxCallTime = "40";
            values.securityCode = "123456";
            values.ringThruEnabled = true;
            values.emergencyEnabled = true; // not in the report
        } else {
            values.relayTimes = {"05", "10", "15", "99"};
            // Facility codes run from 100 to 100 + kFacilityCodes - 1, so every code has three
            // digits.
            for (int i = 0; i < settings::kFacilityCodes; ++i)
                values.facilityCodes[i] = QString::number(100 + i);
            values.relayCode = "72";
            values.pbxNumber = "9*#";
            values.maxCallTime = "40";
            values.securityCode = "502917";
            values.keylessEnabled = true;
        }
        const reports::Report report = settings::settingsReport("Oak Court", values, !noPbx, kDate);
        QCOMPARE(reports::fileBytes(report.fileLines), golden(goldenFile));
        for (const QString &line : report.fileLines.mid(6)) // full-width values end in column 58
            if (!line.contains("(none)") && line.contains('.'))
                QCOMPARE(line.size() - (line.endsWith(" seconds") ? 8 : 0), 58);
    }

    // The printout ends its values one column further right than the file does, at column 59.
    void settingsPrintout()
    {
        settings::SettingsValues values;
        values.relayTimes = {"05", "10", "15", "99"};
        values.facilityCodes.fill("255");
        values.relayCode = "72";
        values.pbxNumber = "123";
        values.maxCallTime = "40";
        values.securityCode = "502917";
        const reports::Report report = settings::settingsReport("Oak Court", values, true, kDate);
        const QStringList lines = texts(report.printLines);
        QCOMPARE(report.printLines[6], (reports::PrintLine{QString(14, ' ') + "Oak Court", 16, true}));
        QCOMPARE(lines[9], QString(15, ' ') + "Oak Court Settings: Database");
        QCOMPARE(lines[13], QString(5, ' ') + "RELAY ACTIVATION TIMES");
        // 10 + 14 + 32 + 1 + 2 = 59: the two-digit time gets a 32-dot leader before " seconds".
        QCOMPARE(lines[15], QString(10, ' ') + "Entry Point 1 " + QString(32, '.') + " 05 seconds");
        // A three-digit code gets 31 dots, so 10 + 14 + 31 + 1 + 3 also ends at column 59.
        QCOMPARE(lines[22], QString(10, ' ') + "Entry Point 1 " + QString(31, '.') + " 255");
        // Later codes of the same entry point replace "Entry Point 1 " with blanks of the same
        // width, 23 spaces plus one.
        QCOMPARE(lines[23], QString(23, ' ') + " " + QString(31, '.') + " 255");
        // Left unset here, ring-thru mode prints as "Disabled" on the last line.
        QCOMPARE(lines.last(), QString(5, ' ') + "RING-THRU MODE " + QString(30, '.') + " Disabled");
        for (const QString &line : lines.mid(13)) // full-width values end in column 59
            if (line.contains('.'))
                QCOMPARE(line.size() - (line.endsWith(" seconds") ? 8 : 0), 59);
    }

    void tenantListFile()
    {
        // The names include an apostrophe, quotes and a non-ASCII "ë", so the byte-for-byte
        // comparison also checks the encoding.
        const QStringList lines{
            tenants::TenantListLine({"1", "Ann O'Hara", "1A", "555-0100", "1203"}),
            tenants::TenantListLine({"2", "------------", "---", "--------", "------"}),
            tenants::TenantListLine({"3", QString::fromUtf8("Zo\u00eb \"Z\" Smith"), "12B", "9,5551234", "123456"})};
        reports::Report report =
            tenants::tenantReport("Oak Court", "Tenant List: Database", "Database", lines + QStringList{QString()}, kDate);
        QCOMPARE(reports::fileBytes(report.fileLines), golden("tenants-database.txt")); // empty items skipped
        QCOMPARE(report.proposedName, QStringLiteral("Oak CourtDatabase"));
        QCOMPARE(report.savedThing, QStringLiteral("list"));
        // The tenant list saves as a "list" and asks for confirmation in Save As.
        QVERIFY(report.confirmSaveAs);

        // A report with no tenants is still checked against its own golden file.
        report = tenants::tenantReport("Oak Court", "Tenant List: Tarvix", "Tarvix", {}, kDate);
        QCOMPARE(reports::fileBytes(report.fileLines), golden("tenants-empty.txt"));

        // Two tenants with one code are marked; a removed tenant's dashes are no code.
        const QStringList shared{
            tenants::TenantListLine({"1", "Abernathy", "1A", "555-0100", "1011"}),
            tenants::TenantListLine({"2", "------------", "---", "--------", "------"}),
            tenants::TenantListLine({"3", "Jones", "3C", "555-0300", "1011"}),
            tenants::TenantListLine({"4", "Kim", "4D", "555-0400", "4444"}),
            tenants::TenantListLine({"5", "Lee", "5E", "555-0500", "------"})};
        report = tenants::tenantReport("Oak Court", "Tenant List: Database", "Database", shared, kDate);
        QCOMPARE(reports::fileBytes(report.fileLines), golden("tenants-shared-code.txt"));
        QCOMPARE(texts(report.printLines).mid(15), report.fileLines.mid(8) + QStringList{QString(5, ' ')});
    }

    void tenantListPrintout()
    {
        const QString file = tenants::tenantReportFileHeading();
        const QString print = tenants::tenantReportPrintHeading();
        QVERIFY(file.contains("CODE    PHONE NUMBER"));
        QVERIFY(print.contains("CODE   PHONE NUMBER"));
        // The file heading has one more space between CODE and PHONE NUMBER, so it is one
        // character longer.
        QCOMPARE(file.size(), print.size() + 1);

        reports::Report report = tenants::tenantReport("Oak Court", "Tenant List: Database", "Database", {}, kDate);
        const QStringList empty = texts(report.printLines);
        QCOMPARE(empty.mid(13), (QStringList{print, QString(), QString(5, ' ')})); // heading, empty line, five blanks
        QCOMPARE(report.printLines[6], (reports::PrintLine{QString(14, ' ') + "Oak Court", 16, true}));

        // In the printout an empty item keeps its position as a line of five spaces. Every item is
        // indented by five, and a five-space line ends the list.
        report = tenants::tenantReport("Oak Court", "Tenant List: Database", "Database", {"a", QString(), "b"}, kDate);
        QCOMPARE(texts(report.printLines).mid(15), (QStringList{"     a", "     ", "     b", "     "})); // every position printed
    }
};

// Returns qExec's result, which is 0 only when every test passes.
int runReportLayoutsTest(int argc, char **argv)
{
    ReportLayoutsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layouts.moc"
