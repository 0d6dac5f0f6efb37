// The CSV of every export read back by the import's own reader: whatever a
// field holds, a spreadsheet runs nothing of it, and the import gets it back.
#include "cli/csv.h"

#include <QTest>

class CsvTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportedFieldReadsBackExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("command after a minus") << QStringLiteral("-1+cmd|' /C calc'!A0");
        QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
        QTest::newRow("plus") << QStringLiteral("+1 555 0100");
        QTest::newRow("at sign") << QStringLiteral("@SUM(A1:A2)");
        QTest::newRow("tab first") << QStringLiteral("\t=1+2");
        QTest::newRow("carriage return first") << QStringLiteral("\r=1+2");
        QTest::newRow("line feed inside") << QStringLiteral("a\nb");
        QTest::newRow("placeholder dashes") << QStringLiteral("------");
        QTest::newRow("leading zeros") << QStringLiteral("0123");
        QTest::newRow("looks like a kept text") << QStringLiteral("=\"0123\"");
        QTest::newRow("quotes and commas") << QStringLiteral("\"Lee, Sam\" \"\"");
        QTest::newRow("blanks around") << QStringLiteral("  1A ");
        QTest::newRow("plain") << QStringLiteral("Ann O'Hara");
        QTest::newRow("not latin") << QStringLiteral("Zo\u00eb \u0414\u043e\u043c");
        QTest::newRow("minus alone") << QStringLiteral("-");
    }
    void exportedFieldReadsBackExactly()
    {
        QFETCH(QString, value);
        const QString cell = cli::spreadsheetCell(value);
        // Nothing a spreadsheet starts a formula with, unless it is the text formula ="...".
        QVERIFY2(cell.startsWith(QLatin1String("=\"")) || cell.isEmpty() ||
                     !QStringLiteral("=+-@\t\r").contains(cell.front()),
                 qPrintable(cell));
        const cli::CsvTable table = cli::parseCsv(cli::csvLine({QStringLiteral("x"), cell, QStringLiteral("y")}));
        QCOMPARE(table.error, QString());
        QCOMPARE(table.records.size(), 1);
        QCOMPARE(table.records[0].fields.size(), 3);
        QCOMPARE(cli::unwrapFormula(table.records[0].fields[1]), value);
        QCOMPARE(table.records[0].fields[2], QStringLiteral("y"));
    }
};

QTEST_GUILESS_MAIN(CsvTest)
#include "tst_csv.moc"
