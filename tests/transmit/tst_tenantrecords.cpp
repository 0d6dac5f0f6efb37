// The tenant records on the wire, as tables: the write message of a list
// line, the read request, and the list line of a reply.
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"

#include <QTest>

namespace {

// Only the location, code and phone vary; the name and unit are fixed. Argument order is location,
// name, unit, phone, code.
QString lineOf(const QString &id, const QString &code, const QString &phone)
{
    return tenants::TenantListLine({id, QStringLiteral("Pat Tenant"), QStringLiteral("12B"), phone, code});
}

} // namespace

// Table-driven checks of the pure tenant-record functions: the write message of a list line, the
// read request, the list line of a reply, a reply's form and a line's fitness to be written. No
// controller or database is involved.
class TenantRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeMessageOfALine_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        // Record 5 gives "MW5+", then the 6-position code "12:300", then 16 phone positions:
        // "555:1::" and 9 zeros.
        QTest::newRow("4-digit code, phone with dash") << 5 << lineOf("6", "1203", "555-0100")
                                                     << "MW5+12:300555:1::000000000";
        // Record 1 has 32 phone positions, so the same 7 phone characters take 25 zeros.
        QTest::newRow("record 1 has 32 phone positions") << 1 << lineOf("2", "1203", "555-0100")
                                                       << "MW1+12:300555:1::" + QString(25, '0');
        // Dash placeholders are sent as zeros: 6 for the code and 16 for the phone.
        QTest::newRow("no code, no phone") << 2 << lineOf("3", "------", "--------")
                                         << "MW2+000000" + QString(16, '0');
        // A 5-digit code is followed by one zero to fill its 6 positions.
        QTest::newRow("5-digit code") << 3 << lineOf("4", "12345", "9") << "MW3+1234509" + QString(15, '0');
        QTest::newRow("6-digit code with zeros") << 3 << lineOf("4", "100200", "*#,C1")
                                               << "MW3+1::2::*#,C1" + QString(11, '0');
        // The record number is written as it is, so 249 takes three characters.
        QTest::newRow("record numbers have no padding") << 249 << lineOf("250", "1111", "2")
                                                      << "MW249+1111002" + QString(15, '0');
        // Twenty sevens are cut to the 16 positions of record 4.
        QTest::newRow("an over-long phone from odd data is cut to its field")
            << 4 << lineOf("5", "1111", QString(20, '7')) << "MW4+111100" + QString(16, '7');
    }
    void writeMessageOfALine()
    {
        QFETCH(int, record);
        QFETCH(QString, line);
        QFETCH(QString, message);
        QCOMPARE(tenants::tenantWriteMessage(record, line), message);
        // Worked for record 249: 3 for "MW" and "+", 3 for "249", 6 for the code and 16 for the
        // phone, 28 characters in all.
        QCOMPARE(tenants::tenantWriteMessage(record, line).size(), 3 + QString::number(record).size() + 6 +
                                                                        tenants::phoneFieldWidth(record));
    }

    void lineOfAReply_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("reply");
        // The column numbers count from 1; in the 0-based mid calls below they are 35 to 40 and 43
        // onward.
        QTest::addColumn<QString>("code");  // columns 36-41
        QTest::addColumn<QString>("phone"); // from column 44
        QTest::newRow("4-digit code") << 2 << "123400" + QString(16, '0') + "\r" << "  1234" << QString(16, ' ');
        // The code field "1A5A00" shows as "  1050", and the phone "555A1AA" as "5550100", padded
        // with 9 spaces to 16.
        QTest::newRow("A is the digit zero") << 2 << "1A5A00555A1AA" + QString(9, '0') + "\r" << "  1050"
                                             << "5550100" + QString(9, ' ');
        QTest::newRow("5-digit code") << 3 << "123450" + QString(16, '0') + "\r" << " 12345" << QString(16, ' ');
        QTest::newRow("first record, 32 phone positions") << 0 << "111111" + QString(32, '9') + "\r" << "111111"
                                                          << QString(32, '9');
        // No reply at all still yields a full line, with a blank code and a blank phone.
        QTest::newRow("silence") << 5 << "" << QString(6, ' ') << QString(16, ' ');
        // A two-character reply gives "  12  " in the code columns and a blank phone.
        QTest::newRow("short reply") << 5 << "12" << "  12  " << QString(16, ' ');
    }
    void lineOfAReply()
    {
        QFETCH(int, record);
        QFETCH(QString, reply);
        QFETCH(QString, code);
        QFETCH(QString, phone);
        const QString line = tenants::lineOfTenantReply(QStringLiteral("17"), record, reply);
        // Read lines have no name or unit, so only the location fills the first 35 columns.
        QCOMPARE(line.left(35), QStringLiteral("17") + QString(33, ' '));
        QCOMPARE(line.mid(35, 6), code);
        QCOMPARE(line.mid(41, 2), QStringLiteral("  "));
        QCOMPARE(line.mid(43), phone);
        QCOMPARE(tenants::locationOfLine(line), QStringLiteral("17"));
    }

    void readRequestAndCounts()
    {
        QCOMPARE(tenants::tenantReadRequest(0), QStringLiteral("MR0+"));
        QCOMPARE(tenants::tenantReadRequest(249), QStringLiteral("MR249+"));
        // 39 is 6 code positions, 32 phone positions and a CR; from record 2 the phone takes 16,
        // giving 23.
        QCOMPARE(tenants::tenantReplyLength(0), 39);
        QCOMPARE(tenants::tenantReplyLength(1), 39);
        QCOMPARE(tenants::tenantReplyLength(2), 23);
    }

    void replyForm_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("understood");
        // A reply is understood only at the exact length for its record, CR included, and only
        // with the characters the rows below allow.
        QTest::newRow("a new controller's record") << 2 << QString(22, '0') + "\r" << true;
        // Keypad characters are accepted in a reply even where the screens would refuse them on
        // entry.
        QTest::newRow("keypad values the screens would refuse") << 2 << "*#A0001A*#,C" + QString(10, '0') + "\r"
                                                                << true;
        QTest::newRow("first record, 32 phone positions") << 0 << "111111" + QString(32, '9') + "\r" << true;
        // Right length, but without the CR at the end.
        QTest::newRow("no CR at the end") << 2 << QString(23, '0') << false;
        QTest::newRow("one short") << 2 << QString(21, '0') + "\r" << false;
        QTest::newRow("one over") << 2 << QString(23, '0') + "\r" << false;
        QTest::newRow("an endless stream of sevens") << 2 << QString(23, '7') << false;
        QTest::newRow("a letter in the code") << 2 << "12B400" + QString(16, '0') + "\r" << false;
        QTest::newRow("a control character in the phone") << 2 << "123400\x7f" + QString(15, '0') + "\r" << false;
        // An acknowledgement where a record was expected is refused, which is what marks a read as
        // not understood.
        QTest::newRow("a stray acknowledgement") << 2 << "OK\r" << false;
    }
    void replyForm()
    {
        QFETCH(int, record);
        QFETCH(QString, reply);
        QFETCH(bool, understood);
        QCOMPARE(tenants::tenantReplyUnderstood(record, reply), understood);
    }

    void recordsThatCannotGoOut_data()
    {
        auto line = [](const QString &name, const QString &unit, const QString &code, const QString &phone) {
            return tenants::TenantListLine({QStringLiteral("7"), name, unit, phone, code});
        };
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("problem"); // empty: it goes out
        QTest::newRow("a good line") << 6 << line("Pat Tenant", "12B", "1203", "555-0100") << QString();
        QTest::newRow("placeholders") << 6 << line("Pat Tenant", "12B", "------", "--------") << QString();
        // 22 characters is the most a name may have; the 29-character row below is refused.
        QTest::newRow("a 22-character name fills its place") << 6 << line(QString(22, 'N'), "12B", "1203", "5")
                                                             << QString();
        QTest::newRow("a line read back from a controller")
            << 2 << tenants::lineOfTenantReply("3", 2, "1A5A00555A1AA" + QString(9, '0') + "\r") << QString();
        QTest::newRow("a 29-character name") << 6 << line(QString(29, 'N'), "12B", "1203", "5550301")
                                             << "Tenant 7 (" + QString(22, 'N') + "): the name or unit is longer";
        QTest::newRow("an 8-character unit") << 6 << line("Pat", "12345678", "------", "5")
                                             << "Tenant 7 (Pat): the name or unit is longer";
        QTest::newRow("a letter in the code") << 6 << line("Pat", "1", "12a4", "5")
                                              << "Tenant 7 (Pat): the access code \"12a4\"";
        QTest::newRow("a letter in the phone") << 6 << line("Pat", "1", "1234", "555x")
                                               << "Tenant 7 (Pat): the phone number holds \"x\"";
        // The same 17 phone positions are refused for record 6, whose field is 16, and accepted
        // for record 0, whose field is 32.
        QTest::newRow("17 phone positions in a 16-position record")
            << 6 << line("Pat", "1", "1234", QString(17, '5'))
            << "Tenant 7 (Pat): the phone number is 17 characters, more than the 16 of record 7";
        QTest::newRow("17 phone positions in a 32-position record") << 0 << line("Pat", "1", "1234", QString(17, '5'))
                                                                    << QString();
    }
    void recordsThatCannotGoOut()
    {
        QFETCH(int, record);
        QFETCH(QString, line);
        QFETCH(QString, problem);
        // Returns no value when the line can be written. Problem texts are checked only by their
        // prefix, so the rest of each message is free to change.
        const std::optional<QString> found = tenants::recordWriteProblem(record, line);
        if (problem.isEmpty())
            QVERIFY2(!found, qPrintable(found.value_or(QString())));
        else
            QVERIFY2(found && found->startsWith(problem), qPrintable(found.value_or("(none)")));
    }

    void aReadLineWritesBackTheSameRecord()
    {
        // What was read from one controller can be written to another unchanged.
        const QString reply = "1A5A00555A1AA" + QString(9, '0') + "\r";
        const QString line = tenants::lineOfTenantReply(QStringLiteral("3"), 2, reply);
        // The payload is the reply without its CR, with each A written as ':', so its length is 6
        // + 16 = 22.
        QCOMPARE(tenants::tenantWriteMessage(2, line), "MW2+1:5:00555:1::" + QString(9, '0'));
    }
};

// Returns the number of failed checks in this suite.
int runTenantRecordsTest(int argc, char **argv)
{
    TenantRecordsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tenantrecords.moc"
