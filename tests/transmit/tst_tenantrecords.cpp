// The tenant records on the wire, as tables: the write message of a list
// line, the read request, and the list line of a reply.
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"

#include <QTest>

namespace {

QString lineOf(const QString &id, const QString &code, const QString &phone)
{
    return tenants::TenantListLine({id, QStringLiteral("Pat Tenant"), QStringLiteral("12B"), phone, code});
}

} // namespace

class TenantRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeMessageOfALine_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("4-digit code, phone with dash") << 5 << lineOf("6", "1203", "555-0100")
                                                     << "MW5+12:300555:1::000000000";
        QTest::newRow("record 1 has 32 phone positions") << 1 << lineOf("2", "1203", "555-0100")
                                                       << "MW1+12:300555:1::" + QString(25, '0');
        QTest::newRow("no code, no phone") << 2 << lineOf("3", "------", "--------")
                                         << "MW2+000000" + QString(16, '0');
        QTest::newRow("5-digit code") << 3 << lineOf("4", "12345", "9") << "MW3+1234509" + QString(15, '0');
        QTest::newRow("6-digit code with zeros") << 3 << lineOf("4", "100200", "*#,C1")
                                               << "MW3+1::2::*#,C1" + QString(11, '0');
        QTest::newRow("record numbers have no padding") << 249 << lineOf("250", "1111", "2")
                                                      << "MW249+1111002" + QString(15, '0');
        QTest::newRow("an over-long phone from odd data is cut to its field")
            << 4 << lineOf("5", "1111", QString(20, '7')) << "MW4+111100" + QString(16, '7');
    }
    void writeMessageOfALine()
    {
        QFETCH(int, record);
        QFETCH(QString, line);
        QFETCH(QString, message);
        QCOMPARE(tenants::tenantWriteMessage(record, line), message);
        QCOMPARE(tenants::tenantWriteMessage(record, line).size(), 3 + QString::number(record).size() + 6 +
                                                                        tenants::phoneFieldWidth(record));
    }

    void lineOfAReply_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("code");  // columns 36-41
        QTest::addColumn<QString>("phone"); // from column 44
        QTest::newRow("4-digit code") << 2 << "123400" + QString(16, '0') + "\r" << "  1234" << QString(16, ' ');
        QTest::newRow("A is the digit zero") << 2 << "1A5A00555A1AA" + QString(9, '0') + "\r" << "  1050"
                                             << "5550100" + QString(9, ' ');
        QTest::newRow("5-digit code") << 3 << "123450" + QString(16, '0') + "\r" << " 12345" << QString(16, ' ');
        QTest::newRow("first record, 32 phone positions") << 0 << "111111" + QString(32, '9') + "\r" << "111111"
                                                          << QString(32, '9');
        QTest::newRow("silence") << 5 << "" << QString(6, ' ') << QString(16, ' ');
        QTest::newRow("short reply") << 5 << "12" << "  12  " << QString(16, ' ');
    }
    void lineOfAReply()
    {
        QFETCH(int, record);
        QFETCH(QString, reply);
        QFETCH(QString, code);
        QFETCH(QString, phone);
        const QString line = tenants::lineOfTenantReply(QStringLiteral("17"), record, reply);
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
        QCOMPARE(tenants::tenantReplyLength(0), 39);
        QCOMPARE(tenants::tenantReplyLength(1), 39);
        QCOMPARE(tenants::tenantReplyLength(2), 23);
    }

    void aReadLineWritesBackTheSameRecord()
    {
        // What was read from one controller can be written to another unchanged.
        const QString reply = "1A5A00555A1AA" + QString(9, '0') + "\r";
        const QString line = tenants::lineOfTenantReply(QStringLiteral("3"), 2, reply);
        QCOMPARE(tenants::tenantWriteMessage(2, line), "MW2+1:5:00555:1::" + QString(9, '0'));
    }
};

int runTenantRecordsTest(int argc, char **argv)
{
    TenantRecordsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tenantrecords.moc"
