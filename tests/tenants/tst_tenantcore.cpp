// The tenant list's pure rules, case by case.
#include "tenants/sharedcodes.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrules.h"

#include <QTest>

using tenants::TenantFields;

namespace {
// Wraps QString::repeated so table rows can build long fields in place; for example,
// repeated("1-", 16) is 32 characters holding 16 digits.
QString repeated(const QString &piece, int times) { return piece.repeated(times); }
} // namespace

// Each slot pair is a QTest data-driven test: the _data slot builds named rows of columns, and
// QTest runs the matching slot once per row, which fetches the columns by name.
class TenantCoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tenantListLine_data();
    void tenantListLine();
    void locationOfLine_data();
    void locationOfLine();
    void newLocation_data();
    void newLocation();
    void phoneKeys_data();
    void phoneKeys();
    void phoneLength_data();
    void phoneLength();
    void selection_data();
    void selection();
    void checkApply_data();
    void checkApply();
    void sharedCodes_data();
    void sharedCodes();
};

// Tenants holding one code are found and named; a removed tenant's dashes,
// an empty code and the hint line's "below" share nothing.
void TenantCoreTest::sharedCodes_data()
{
    // The rows are turned into list lines. "applied" is the index of the line just applied,
    // "sharing" lists the index of every line whose code also appears on another line, and
    // "warning" is the expected text, or empty when none is given.
    QTest::addColumn<QList<TenantFields>>("rows");
    QTest::addColumn<int>("applied");
    QTest::addColumn<QList<int>>("sharing");
    QTest::addColumn<QString>("warning");
    // Abernathy and Jones both hold code 1011 and form the sharing pair, while Kim's 4444 appears
    // once.
    const TenantFields abernathy{"1", "Abernathy", "1A", "555-0100", "1011"};
    const TenantFields jones{"2", "Jones", "2B", "555-0200", "1011"};
    // The two removed tenants carry identical dash placeholders in the code column, yet their row
    // expects no sharing, so placeholders never count as codes.
    const TenantFields removed{"3", "------------", "---", "--------", "------"};
    const TenantFields removedToo{"4", "------------", "---", "--------", "------"};
    const TenantFields kim{"5", "Kim", "5E", "555-0500", "4444"};
    QTest::newRow("two share a code") << QList<TenantFields>{abernathy, jones, kim} << 1 << QList<int>{0, 1}
                                      << "Entry Code 1011 is also the code of Abernathy (location 1). "
                                         "The Tarvix cannot tell these tenants apart.";
    QTest::newRow("three share it") << QList<TenantFields>{abernathy, kim, jones, {"6", "Lee", "6", "", "1011"}} << 0
                                    << QList<int>{0, 2, 3}
                                    << "Entry Code 1011 is also the code of Jones (location 2), Lee (location 6). "
                                       "The Tarvix cannot tell these tenants apart.";
    QTest::newRow("removed tenants share no code") << QList<TenantFields>{removed, removedToo, kim} << 0
                                                   << QList<int>{} << QString();
    // A valid applied index with distinct codes gives an empty list and no warning.
    QTest::newRow("codes all differ") << QList<TenantFields>{abernathy, kim} << 1 << QList<int>{} << QString();
}

void TenantCoreTest::sharedCodes()
{
    QFETCH(QList<TenantFields>, rows);
    QFETCH(int, applied);
    QFETCH(QString, warning);
    // The shared-code functions work on the formatted list lines the screen shows, not on fields,
    // so the lines are built the same way here.
    QStringList lines;
    for (const TenantFields &row : rows)
        lines << tenants::TenantListLine(row);
    // QTEST fetches the "sharing" column itself and compares it with the indices found.
    QTEST(tenants::linesSharingCode(lines), "sharing");
    // value_or turns "no warning" into an empty string, so one column covers both the warning and
    // no-warning cases.
    QCOMPARE(tenants::sharedCodeWarning(lines, applied).value_or(QString()), warning);
}

void TenantCoreTest::tenantListLine_data()
{
    QTest::addColumn<TenantFields>("row");
    QTest::addColumn<QString>("line");
    // Columns: 1-4 ID, 5-26 name, 27-33 unit, 34-41 code right-aligned, two blanks, phone.
    QTest::newRow("hint row reads as an instruction")
        << TenantFields{"1", "click on Clear", "button", "to start entering names", "below"}
        << QStringLiteral("1   click on Clear        button    below  to start entering names");
    // The field widths are 4 + 22 + 7 + 8: a 20-letter name leaves 2 pad blanks, and the
    // 6-character unit gets 1 blank, then the code is right-aligned with 2 leading blanks, giving
    // "123456   123456".
    QTest::newRow("fields at their longest fill their columns")
        << TenantFields{"250", "Abcdefghijklmnopqrst", "123456", "1234567890123456", "123456"}
        << QStringLiteral("250 Abcdefghijklmnopqrst  123456   123456  1234567890123456");
    QTest::newRow("placeholders of a removed tenant")
        << TenantFields{"12", "------------", "---", "--------", "------"}
        << QStringLiteral("12  ------------          ---      ------  --------");
    QTest::newRow("quotes, percent and non-Latin letters kept")
        << TenantFields{"7", "O'Neil \"Jr\" 100%", "4\u00c5", "C555,#*", "1234"}
        << QStringLiteral("7   O'Neil \"Jr\" 100%      4\u00c5         1234  C555,#*");
    // Empty fields still pad: 4 + 22 + 7 + 8 columns plus the two blanks make 43 spaces. An empty
    // phone adds nothing, and trailing blanks are kept.
    QTest::newRow("empty (NULL) fields are blanks")
        << TenantFields{}
        << QString(43, QLatin1Char(' '));
    // A 25-letter name overruns its 22 columns, so the unit follows with no gap and every later
    // column shifts right by 3. The unit "1" pads to 7 and the code right-aligns to 8, leaving 10
    // blanks before 1234.
    QTest::newRow("over-long name of an odd table shown whole")
        << TenantFields{"3", repeated("N", 25), "1", "5", "1234"}
        << "3   " + repeated("N", 25) + QStringLiteral("1          1234  5");
}

void TenantCoreTest::tenantListLine()
{
    QFETCH(TenantFields, row);
    QFETCH(QString, line);
    QCOMPARE(tenants::TenantListLine(row), line);
}

void TenantCoreTest::locationOfLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("location");
    // Builds real list lines so the location is read back from the same formatting the list uses.
    auto lineOf = [](const QString &id, const QString &name) {
        return tenants::TenantListLine({id, name, "1A", "555", "1234"});
    };
    QTest::newRow("one digit") << lineOf("7", "Smith") << "7";
    QTest::newRow("two digits") << lineOf("10", "Smith") << "10";
    QTest::newRow("three digits") << lineOf("100", "Smith") << "100";
    QTest::newRow("last location") << lineOf("250", "Smith") << "250";
    // The name starts at column 5, so reading the ID stops before it and gives "7", not "78".
    QTest::newRow("name starting with digits not taken") << lineOf("7", "8 Ball") << "7";
    QTest::newRow("two digits before a digit name") << lineOf("10", "99 Club") << "10";
    // A line whose ID column is blank is expected to yield a single space, not an empty string.
    QTest::newRow("empty ID") << lineOf("", "Smith") << " ";
    // A line shorter than the ID field is returned as it stands.
    QTest::newRow("short line") << "9" << "9";
    QTest::newRow("empty line") << "" << "";
}

void TenantCoreTest::locationOfLine()
{
    QFETCH(QString, line);
    QFETCH(QString, location);
    QCOMPARE(tenants::locationOfLine(line), location);
}

void TenantCoreTest::newLocation_data()
{
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("refused");
    // The offered ID is the record count plus one: 0 gives "1" and 249 gives "250". From 250
    // records up, the ID is empty and a refusal is set.
    QTest::newRow("empty table offers 1") << 0 << "1" << false;
    QTest::newRow("249 offer 250") << 249 << "250" << false;
    QTest::newRow("250 are full") << 250 << "" << true;
    QTest::newRow("251 of an odd table are full") << 251 << "" << true;
}

void TenantCoreTest::newLocation()
{
    QFETCH(int, recordCount);
    QFETCH(QString, id);
    QFETCH(bool, refused);
    // The count is passed as qint16, the type newLocation takes.
    const tenants::NewLocation location = tenants::newLocation(qint16(recordCount));
    QCOMPARE(location.id, id);
    QCOMPARE(location.refusal.has_value(), refused);
    // The refusal text is checked only when a refusal is expected, since dereferencing an empty
    // optional is undefined.
    if (refused)
        QCOMPARE(*location.refusal, QStringLiteral("There are already 250 tenant records and the memory is full"));
}

void TenantCoreTest::phoneKeys_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    // The current text matters only for C, which is allowed only as the first character. Only
    // upper-case C is accepted, and a blank or plus sign is never accepted.
    QTest::newRow("digit") << QChar('5') << "12" << true;
    QTest::newRow("star") << QChar('*') << "12" << true;
    QTest::newRow("hash") << QChar('#') << "" << true;
    QTest::newRow("comma") << QChar(',') << "12" << true;
    QTest::newRow("dash") << QChar('-') << "12" << true;
    QTest::newRow("C first") << QChar('C') << "" << true;
    QTest::newRow("C later") << QChar('C') << "5" << false;
    QTest::newRow("lower-case c") << QChar('c') << "" << false;
    QTest::newRow("letter") << QChar('A') << "" << false;
    QTest::newRow("blank") << QChar(' ') << "1" << false;
    QTest::newRow("plus") << QChar('+') << "" << false;
}

void TenantCoreTest::phoneKeys()
{
    QFETCH(QChar, key);
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QCOMPARE(tenants::phoneKeyAllowed(key, text), allowed);
}

void TenantCoreTest::phoneLength_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    // The expected limits are 32 characters at locations 1 and 2 and 16 at the other locations
    // tested (3, 4 and 250).
    const QString sixteen = QStringLiteral("This phone number cannot be more than 16 digits");
    const QString thirtyTwo = QStringLiteral("This phone number cannot be more than 32 digits");
    QTest::newRow("16 at location 3 pass") << "3" << repeated("1", 16) << repeated("1", 16) << "";
    QTest::newRow("17th at location 3 cut") << "3" << repeated("1", 17) << repeated("1", 16) << sixteen;
    QTest::newRow("32 at location 2 pass") << "2" << repeated("2", 32) << repeated("2", 32) << "";
    QTest::newRow("33rd at location 1 cut") << "1" << repeated("2", 33) << repeated("2", 32) << thirtyTwo;
    QTest::newRow("17 at location 250 cut") << "250" << repeated("9", 17) << repeated("9", 16) << sixteen;
    // Sixteen "1-" pairs are 32 characters but only 16 non-dash characters, so nothing is cut and
    // no message appears.
    QTest::newRow("dashes not counted") << "3" << repeated("1-", 16) << repeated("1-", 16) << "";
    // The appended 7 is the 17th counted character. The cut keeps the first 16 characters of text,
    // "1-" eight times, which leaves only 8 digits.
    QTest::newRow("cut keeps dashes in the first 16 characters")
        << "3" << repeated("1-", 16) + "7" << repeated("1-", 8) << sixteen;
    // C, fifteen symbols and a 1 make 17 counted characters, so the final 1 is cut.
    QTest::newRow("star, hash, comma and C count")
        << "4" << "C" + repeated("*#,", 5) + "1" << "C" + repeated("*#,", 5) << sixteen;
}

void TenantCoreTest::phoneLength()
{
    QFETCH(QString, location);
    QFETCH(QString, phone);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    // The box's rules as bound: each length rule measures only at its own locations.
    QString text = phone;
    QStringList messages;
    // phoneRules takes a callable that returns the current location, fixed here by capture. Each
    // rule runs in order on the text left by the one before, and at most one message is expected,
    // so only one rule acts at a given location.
    for (const ui::FieldRule &rule : tenants::phoneRules([location] { return location; })) {
        const ui::LengthVerdict verdict = ui::enforceLength(rule, text);
        text = verdict.text;
        if (verdict.message)
            messages << *verdict.message;
    }
    QCOMPARE(text, kept);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
}

void TenantCoreTest::selection_data()
{
    QTest::addColumn<TenantFields>("row");
    QTest::addColumn<TenantFields>("boxes");
    // "focusName" is whether the name box should take focus after the row is shown.
    QTest::addColumn<bool>("focusName");
    QTest::newRow("tenant shown as stored")
        << TenantFields{"4", "Smith", "12", "555-1234", "1234"}
        << TenantFields{"4", "Smith", "12", "555-1234", "1234"} << false;
    // Dash placeholders in phone and code appear as empty boxes.
    QTest::newRow("no phone and no code show empty")
        << TenantFields{"4", "Smith", "12", "--------", "------"}
        << TenantFields{"4", "Smith", "12", "", ""} << false;
    // A dashed name gives an empty name box and focusName true, while a real unit is still shown.
    QTest::newRow("vacant unit keeps its unit")
        << TenantFields{"5", "------------", "14B", "--------", "------"}
        << TenantFields{"5", "", "14B", "", ""} << true;
    QTest::newRow("removed tenant and unit show empty")
        << TenantFields{"6", "------------", "---", "--------", "------"}
        << TenantFields{"6", "", "", "", ""} << true;
    // When the name is a placeholder, a stored phone and code are blanked, but unit "3" stays.
    QTest::newRow("removed tenant hides a stale phone")
        << TenantFields{"6", "------------", "3", "555", "9999"}
        << TenantFields{"6", "", "3", "", ""} << true;
}

void TenantCoreTest::selection()
{
    QFETCH(TenantFields, row);
    QFETCH(TenantFields, boxes);
    QFETCH(bool, focusName);
    const tenants::Selection selection = tenants::selectionOf(row);
    QCOMPARE(selection.boxes, boxes);
    QCOMPARE(selection.focusName, focusName);
}

void TenantCoreTest::checkApply_data()
{
    QTest::addColumn<TenantFields>("boxes");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<TenantFields>("result");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("questions");
    const QString deleteTenant = QStringLiteral("Do you want to delete this tenant?");
    const QString deleteUnit = QStringLiteral("Delete Unit number?");
    const QString codeLength = QStringLiteral("The Access Code must be from 4 to 6 digits");

    QTest::newRow("complete tenant stored trimmed")
        << TenantFields{"3", "  Smith ", " 12 ", " 555 ", " 1234 "} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "555", "1234"} << "" << QStringList{};
    QTest::newRow("unit alone is a vacant unit, no question")
        << TenantFields{"3", "", "14B", "", ""} << QList<bool>{}
        << TenantFields{"3", "------------", "14B", "--------", "------"} << "" << QStringList{};
    // Both questions are asked in order; two Yes answers store the full removal with "---" as the
    // unit.
    QTest::newRow("all empty, Yes and Yes remove tenant and unit")
        << TenantFields{"3", "", "", "", ""} << QList<bool>{true, true}
        << TenantFields{"3", "------------", "---", "--------", "------"} << ""
        << QStringList{deleteTenant, deleteUnit};
    // Answering No to the unit question keeps "7C", the current unit passed to checkApply.
    QTest::newRow("all empty, Yes and No keep the current unit")
        << TenantFields{"3", "", "", "", ""} << QList<bool>{true, false}
        << TenantFields{"3", "------------", "7C", "--------", "------"} << ""
        << QStringList{deleteTenant, deleteUnit};
    // A No to the first question stops further questions and refuses for the missing name.
    QTest::newRow("all empty, No asks for a name")
        << TenantFields{"3", "", "", "", ""} << QList<bool>{false}
        << TenantFields{"3", "", "", "", ""} << "There is no entry for Name" << QStringList{deleteTenant};
    // Checking stops at the first refusal: the name is trimmed to empty, but the later boxes keep
    // their blanks.
    QTest::newRow("blank name refused, later boxes not yet trimmed")
        << TenantFields{"3", "   ", " 12 ", "555", "1234"} << QList<bool>{}
        << TenantFields{"3", "", " 12 ", "555", "1234"} << "There is no entry for Name" << QStringList{};
    QTest::newRow("name without unit refused")
        << TenantFields{"3", "Smith", "  ", "555", "1234"} << QList<bool>{}
        << TenantFields{"3", "Smith", "", "555", "1234"} << "There is no entry for Unit Number" << QStringList{};
    QTest::newRow("empty phone and code get placeholders")
        << TenantFields{"3", "Smith", "12", " ", ""} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "--------", "------"} << "" << QStringList{};
    // The phone placeholder is already set when the code is refused, so the phone step runs before
    // the code check.
    QTest::newRow("3-digit code refused")
        << TenantFields{"3", "Smith", "12", "", "123"} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "--------", "123"} << codeLength << QStringList{};
    QTest::newRow("4-digit code stored")
        << TenantFields{"3", "Smith", "12", "5", "1234"} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "5", "1234"} << "" << QStringList{};
    QTest::newRow("7-digit code of an older table refused")
        << TenantFields{"3", "Smith", "12", "5", "1234567"} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "5", "1234567"} << codeLength << QStringList{};
    // Letters in the code trip the digit rule rather than the length rule, even at 4 characters.
    QTest::newRow("pasted letters in the code refused")
        << TenantFields{"3", "Smith", "12", "5", "12ab"} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "5", "12ab"} << "Access code entries must be 0 - 9" << QStringList{};
    QTest::newRow("pasted C inside the phone refused")
        << TenantFields{"3", "Smith", "12", "55C5", "1234"} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "55C5", "1234"}
        << "Phone number entries must be 0 - 9, *, #, C or comma. If the entry is C, it must be the first "
           "digit entered"
        << QStringList{};
    QTest::newRow("C first, dashes and symbols stored")
        << TenantFields{"3", "Smith", "12", "C9-555,*#", "123456"} << QList<bool>{}
        << TenantFields{"3", "Smith", "12", "C9-555,*#", "123456"} << "" << QStringList{};
    QTest::newRow("quotes, percent and non-Latin letters kept exactly")
        << TenantFields{"3", "O'Neil \"J\" 50% \u00d8\u674e", "\u00c5-1", "", ""} << QList<bool>{}
        << TenantFields{"3", "O'Neil \"J\" 50% \u00d8\u674e", "\u00c5-1", "--------", "------"} << ""
        << QStringList{};
}

void TenantCoreTest::checkApply()
{
    QFETCH(TenantFields, boxes);
    QFETCH(QList<bool>, answers);
    QFETCH(TenantFields, result);
    QFETCH(QString, refusal);
    QFETCH(QStringList, questions);
    QStringList asked;
    // Records each question and hands back the next listed answer. Once the answers run out it
    // returns false, so an unlisted answer counts as No.
    auto ask = [&](const QString &question) {
        asked << question;
        return answers.isEmpty() ? false : answers.takeFirst();
    };
    const tenants::ApplyCheck check = tenants::checkApply(boxes, ask, QStringLiteral("7C"));
    QCOMPARE(check.boxes, result);
    // The refusal is optional and carries its text in message, so an empty QString stands for no
    // refusal.
    QCOMPARE(check.refusal ? check.refusal->message : QString(), refusal);
    QCOMPARE(asked, questions);
}

// Returns qExec's result, the number of failed tests, which main adds to the screen tests' count.
int runTenantCoreTests(int argc, char **argv)
{
    TenantCoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tenantcore.moc"
