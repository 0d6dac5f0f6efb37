// The special codes' core as tables of cases: Write's check and its order,
// the write message's field encoding, the read reply's two-pass decoding, the
// field rules, and the six rows on a real database file.
#include "db/buildingtables.h"
#include "specialcodes/specialcodes.h"
#include "specialcodes/specialcodeslink.h"
#include "specialcodes/specialcodesstore.h"
#include "support/appfixture.h"

#include <QTest>

using namespace specialcodes;
using testsupport::tableRows;

// Makes Codes usable as a Qt meta type, so a Codes value can be carried in a QVariant.
Q_DECLARE_METATYPE(specialcodes::Codes)

namespace {

// Builds a Codes from up to six strings in entry order. A shorter list leaves the missing entries
// empty, since QStringList::value returns an empty string past the end.
Codes codesOf(const QStringList &six)
{
    Codes codes;
    for (int i = 0; i < kCodeCount; ++i)
        codes[i] = six.value(i);
    return codes;
}

QString repeated(const QString &text, int times) { return text.repeated(times); }

} // namespace

class SpecialCodesCoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the six entries, the index of the entry expected to be refused (-1 for none)
    // and the expected message. By these rows an empty entry passes, and four to six digits pass.
    // One to three digits, seven digits, a letter, a colon or a blank are refused. Only the first
    // bad entry is reported, so "12" in the master beats "1" in entry 1.
    void checkStopsAtTheFirstBadCodeInEntryOrder_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("entry"); // -1: the write may go ahead
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << -1 << QString();
        QTest::newRow("four, five and six digits") << QStringList{"1234", "12345", "123456", "", "0000", "000000"} << -1
                                                   << QString();
        QTest::newRow("leading zeros count") << QStringList{"0012", "", "", "", "", ""} << -1 << QString();
        QTest::newRow("one-digit master") << QStringList{"1", "", "", "", "", ""} << 0 << kMasterLength;
        QTest::newRow("three-digit master") << QStringList{"123", "", "", "", "", ""} << 0 << kMasterLength;
        QTest::newRow("three-digit maintenance with a valid master")
            << QStringList{"1234", "", "", "123", "", ""} << 3 << kMaintenanceLength;
        QTest::newRow("master checked before maintenance")
            << QStringList{"12", "1", "", "", "", ""} << 0 << kMasterLength;
        QTest::newRow("first bad maintenance wins") << QStringList{"", "5678", "12", "", "1", ""} << 2
                                                    << kMaintenanceLength;
        QTest::newRow("last maintenance") << QStringList{"", "", "", "", "", "999"} << 5 << kMaintenanceLength;
        QTest::newRow("pasted letter") << QStringList{"", "12a4", "", "", "", ""} << 1 << kMaintenanceLength;
        QTest::newRow("pasted colon") << QStringList{"12:4", "", "", "", "", ""} << 0 << kMasterLength;
        QTest::newRow("seven digits from the database") << QStringList{"1234567", "", "", "", "", ""} << 0
                                                        << kMasterLength;
        QTest::newRow("a blank is not a digit") << QStringList{"", "", "", "", " 1234", ""} << 4 << kMaintenanceLength;
    }
    // With -1 checkCodes must return no Refusal, and any message it did return is printed to show
    // which rule fired. Otherwise the Refusal must match both message and entry index.
    void checkStopsAtTheFirstBadCodeInEntryOrder()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, entry);
        QFETCH(QString, message);
        const std::optional<Refusal> refusal = checkCodes(codesOf(codes));
        if (entry < 0) {
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->message : QString()));
            return;
        }
        QVERIFY(refusal);
        QCOMPARE(*refusal, (Refusal{message, entry}));
    }

    // Each code becomes a six-character field: every '0' turns into ':' and the result is padded
    // on the right with '0'. For example "10203" gives "1:2:3" and then "1:2:30". Other characters
    // such as 'a' pass through unchanged.
    void encodingPutsZerosAsColonsAndFillsWithZero_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("field");
        QTest::newRow("empty") << "" << "000000";
        QTest::newRow("six zeros") << "000000" << "::::::";
        QTest::newRow("four zeros") << "0000" << "::::00";
        QTest::newRow("five digits") << "12345" << "123450";
        QTest::newRow("five with zeros") << "10203" << "1:2:30";
        QTest::newRow("six unchanged") << "987654" << "987654";
        QTest::newRow("other characters unchanged") << "1a2" << "1a2000";
    }
    void encodingPutsZerosAsColonsAndFillsWithZero()
    {
        QFETCH(QString, code);
        QFETCH(QString, field);
        QCOMPARE(encodeCode(code), field);
    }

    // The message is "EW" followed by the six fields in entry order, 2 + 6 × 6 = 38 characters,
    // which kWriteMessageLength must match. Traced: "000000" gives "::::::", an empty code gives
    // the "000000" filler, and "905010" gives "9:5:1:".
    void writeMessageIsEwAndSixFields()
    {
        QCOMPARE(writeMessage(codesOf({"", "", "", "", "", ""})), "EW" + repeated("0", 36));
        const QString message = writeMessage(codesOf({"1234", "000000", "0000", "12345", "", "905010"}));
        QCOMPARE(message, QStringLiteral("EW123400::::::::::001234500000009:5:1:"));
        QCOMPARE(message.size(), kWriteMessageLength);
    }

    // Decoding runs two passes: every '0' is dropped as filler, then every 'A' becomes '0'. In
    // that order decoded zeros survive. For example "1020A3" loses its two zeros to give "12A3"
    // and then "1203". Swapping the passes would drop the zero that came from 'A'.
    void decodingDropsFillerThenTurnsAIntoZero_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::newRow("all filler") << "000000" << "";
        QTest::newRow("one A") << "A00000" << "0";
        QTest::newRow("A third") << "12A400" << "1204";
        QTest::newRow("six digits") << "987654" << "987654";
        QTest::newRow("A and filler mixed") << "0A0A01" << "001";
        QTest::newRow("filler between digits") << "1020A3" << "1203"; // decoded zeros never get dropped
        QTest::newRow("all A") << "AAAAAA" << "000000";
        QTest::newRow("other characters pass") << "~#1200" << "~#12";
        QTest::newRow("short field") << "7A" << "70";
        QTest::newRow("empty field") << "" << "";
    }
    void decodingDropsFillerThenTurnsAIntoZero()
    {
        QFETCH(QString, field);
        QFETCH(QString, code);
        QCOMPARE(decodeCode(field), code);
    }

    // The reply is cut into consecutive six-character slices, each decoded as above. Anything
    // after the 36th character, such as the CR, is in no field, and a short reply leaves later
    // fields empty. With 20 characters the fourth slice is only "3A", which becomes "30", and
    // fields five and six stay empty.
    void replyIsCutIntoSixFields_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("all filler") << repeated("0", 36) + "\r" << QStringList{"", "", "", "", "", ""};
        QTest::newRow("full") << "123400A00000AAAA0098765412A40055A500\r"
                              << QStringList{"1234", "0", "0000", "987654", "1204", "5505"};
        QTest::newRow("37th character outside every field")
            << repeated("0", 36) + "9" << QStringList{"", "", "", "", "", ""};
        QTest::newRow("20 characters") << "12340056780091A2003A"
                                       << QStringList{"1234", "5678", "9102", "30", "", ""};
        QTest::newRow("empty: a silent controller") << "" << QStringList{"", "", "", "", "", ""};
    }
    void replyIsCutIntoSixFields()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QCOMPARE(decodeReply(reply), codesOf(codes));
    }

    // A reply is understood only as 36 characters of the accepted kinds, such as digits, 'A', '*'
    // and '#', followed by a CR. A missing CR, a 35-character body, a 'Z' or a leading "~#" are
    // rejected, even though decodeReply itself passes such characters through.
    void replyForm_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("understood");
        QTest::newRow("a new controller") << QString(36, '0') + "\r" << true;
        QTest::newRow("keypad signs no screen takes") << "*#A*#A" + QString(30, '9') + "\r" << true;
        QTest::newRow("no CR") << QString(37, '0') << false;
        QTest::newRow("one short") << QString(35, '0') + "\r" << false;
        QTest::newRow("a letter") << "12Z456" + QString(30, '0') + "\r" << false;
        QTest::newRow("stray characters first") << "~#" + QString(34, '0') + "\r" << false;
    }
    void replyForm()
    {
        QFETCH(QString, reply);
        QFETCH(bool, understood);
        QCOMPARE(specialcodes::replyUnderstood(reply), understood);
    }

    void writtenCodesReadBackUnchanged()
    {
        // The controller answers its memory with ":" turned into "A".
        const Codes codes = codesOf({"000000", "0000", "10203", "", "123456", "9000"});
        // mid(2) strips "EW" and the colons become 'A' as the controller returns them. The CR
        // closes the reply, and decoding must give back the exact codes written, "000000" and
        // "10203" included.
        const QString wire = writeMessage(codes).mid(2).replace(':', 'A') + "\r";
        QCOMPARE(decodeReply(wire), codes);
    }

    // Entry 0 is the master box and entry 5 carries the last maintenance caption. refusedKey
    // answers any non-digit key, CR included, with kDigitMessage and lets a digit through. On
    // seven digits enforceLength reports kMasterTooLong for entry 0 and kMaintenanceTooLong for
    // entry 5, while entry 1's text is cut to its first six digits. Six digits raise no message.
    void fieldRulesNameEachEntry()
    {
        QCOMPARE(entries()[0].box, QStringLiteral("txtMaster"));
        QCOMPARE(entries()[5].caption, QStringLiteral("Maintenance Entry Code 5"));
        QCOMPARE(ui::refusedKey(fieldRule(0), 'a', "", 0), kDigitMessage);
        QCOMPARE(ui::refusedKey(fieldRule(3), '\r', "12", 2), kDigitMessage);
        QVERIFY(!ui::refusedKey(fieldRule(3), '7', "12", 2));
        QCOMPARE(ui::enforceLength(fieldRule(0), "1234567").message, kMasterTooLong);
        QCOMPARE(ui::enforceLength(fieldRule(1), "1234567").text, QStringLiteral("123456"));
        QCOMPARE(ui::enforceLength(fieldRule(5), "1234567").message, kMaintenanceTooLong);
        QVERIFY(!ui::enforceLength(fieldRule(5), "123456").message);
    }

    // A new building's table starts with six empty codes. Each row holds its entry number and
    // code, with "-" for no code, so the empty entries 2, 4 and 5 are written as "-" and read back
    // as "".
    void sixRowsLoadAndStoreWithDashForNoCode()
    {
        testsupport::AppFixture fx;
        const QString file = fx.makeDatabase();
        fx.addBuilding("Oak Court");
        const QString table = db::specialCodesTableName("Oak Court");
        auto database = db::Database::open(file);
        auto rows = database->openRecordset(table);
        QCOMPARE(loadCodes(*rows), codesOf({"", "", "", "", "", ""}));

        storeCodes(*database, *rows, codesOf({"0012", "", "123456", "", "", "99999"}));
        QCOMPARE(tableRows(file, table), (QList<QStringList>{{"1", "0012"}, {"2", "-"}, {"3", "123456"},
                                                              {"4", "-"}, {"5", "-"}, {"6", "99999"}}));
        auto reopened = database->openRecordset(table);
        QCOMPARE(loadCodes(*reopened), codesOf({"0012", "", "123456", "", "", "99999"}));
        // loadCodes must leave the recordset on a row, not past the end.
        QVERIFY(!reopened->eof());
        QCOMPARE(reopened->text(0), QStringLiteral("1")); // left on the first row
    }

    // A table missing a row must make both loadCodes and storeCodes throw db::DbError, and the
    // store must write nothing at all.
    void aShortTableIsRefusedAndKeepsItsRows()
    {
        testsupport::AppFixture fx;
        const QString file = fx.makeDatabase();
        fx.addBuilding("Oak Court");
        const QString table = db::specialCodesTableName("Oak Court");
        auto database = db::Database::open(file);
        {
            // The inner block ends this recordset before the table is reopened. Five moves from
            // the first row reach the sixth row, which is then deleted.
            auto rows = database->openRecordset(table);
            for (int i = 0; i < 5; ++i)
                rows->moveNext();
            rows->deleteCurrent();
        }
        auto rows = database->openRecordset(table);
        QVERIFY_THROWS_EXCEPTION(db::DbError, loadCodes(*rows));
        QVERIFY_THROWS_EXCEPTION(db::DbError, storeCodes(*database, *rows, codesOf({"1111", "2222", "3333", "4444",
                                                                                    "5555", "6666"})));
        const QList<QStringList> kept = tableRows(file, table);
        QCOMPARE(kept.size(), 5);
        for (const QStringList &row : kept)
            QCOMPARE(row.value(1), QStringLiteral("-")); // all or nothing: the first five were not written
    }
};

// Returns Qt Test's count of failed tests, which main adds to the screen tests' count.
int runSpecialCodesCoreTests(int argc, char **argv)
{
    SpecialCodesCoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_specialcodescore.moc"
