// The settings rules as tables: Write's checks in order with their paddings,
// the keypad encoding, the two write messages, the decoding of the read
// replies, and the eleven rows loaded from and stored into a real table.
#include "db/buildingtables.h"
#include "settings/settingsstore.h"
#include "settings/settingswire.h"
#include "support/appfixture.h"
#include "support/settingsvalues.h"

#include <QTest>

using settings::SettingsValues;
using settings::ValidationFailure;
using testsupport::newBuildingSettings;
using testsupport::settingsWith;

// Registers both types with Qt's meta-type system so QTest::addColumn can hold them in data tables
// and QFETCH can read them back.
Q_DECLARE_METATYPE(SettingsValues)
Q_DECLARE_METATYPE(std::optional<ValidationFailure>)

namespace {

// Expected text for any box that holds a character other than a digit; several rows compare
// against it, so a change in the validator's wording needs one edit here.
const QString kDigitMessage = "This digit must be a number from 0 - 9";

// Builds the expected refusal for a row: the message, the name of the box that is reported, and
// whether validate empties that box. Wrapping it in an optional lets rows without a refusal put an
// empty optional in the same column.
std::optional<ValidationFailure> failure(const QString &message, const QString &box, bool emptied = false)
{
    return ValidationFailure{message, box, emptied};
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table its namesake
// reads with QFETCH, and the namesake runs once per row.
class SettingsRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Box names must come in tab order: four relay times, relay code, PBX, call time and security
    // code, then sixteen facility codes, 24 names in all. boxText must give a writable reference
    // into the values.
    void boxesInTabOrder()
    {
        const QStringList names = settings::boxNames();
        QCOMPARE(names.size(), 24);
        QCOMPARE(names.mid(0, 9), (QStringList{"txtRelayTime1", "txtRelayTime2", "txtRelayTime3", "txtRelayTime4",
                                               "txtRelayCode", "txtPBXNumber", "txtMaxCallTime", "txtSecurityCode",
                                               "txtFacility11"}));
        QCOMPARE(names.last(), QStringLiteral("txtFacility44"));
        SettingsValues v;
        // The name carries entry point and code, four codes per entry point, so the index is (4 -
        // 1) * 4 + (2 - 1) = 13, which the next line checks.
        settings::boxText(v, "txtFacility42") = "123"; // entry point 4, code 2
        QCOMPARE(v.facilityCodes[13], QStringLiteral("123"));
    }

    // Each row gives the values as typed, the first refusal validate should report (or none), and
    // the values validate returns. The returned values keep any zero padding done before the
    // failing check, so the rows also fix the order of the checks.
    void checksBeforeWriteInOrder_data()
    {
        QTest::addColumn<SettingsValues>("typed");
        QTest::addColumn<std::optional<ValidationFailure>>("refusal");
        QTest::addColumn<SettingsValues>("after"); // with the paddings made

        const SettingsValues good = newBuildingSettings();
        QTest::newRow("defaults pass") << good << std::optional<ValidationFailure>() << good;
        // One-digit relay times and call time gain a leading zero: "5" becomes "05" and "0"
        // becomes "00"; two-digit values are kept as they are.
        QTest::newRow("one-digit times padded")
            << settingsWith([](SettingsValues &v) { v.relayTimes = {"5", "10", "7", "99"}; v.maxCallTime = "0"; })
            << std::optional<ValidationFailure>()
            << settingsWith([](SettingsValues &v) { v.relayTimes = {"05", "10", "07", "99"}; v.maxCallTime = "00"; });
        // Relay time 1 typed as "5" comes back as "05", the default, so the expected values differ
        // from the defaults only in the empty box 3. Padding done before the refusal is kept.
        QTest::newRow("empty relay time 3 after 1 was padded")
            << settingsWith([](SettingsValues &v) { v.relayTimes[0] = "5"; v.relayTimes[2] = ""; })
            << failure("There is no entry for Entry Point 3 Relay Activation Time", "txtRelayTime3")
            << settingsWith([](SettingsValues &v) { v.relayTimes[2] = ""; });
        // Both boxes are empty but only the relay code is reported, because it is checked first;
        // neither box is altered.
        QTest::newRow("empty relay code")
            << settingsWith([](SettingsValues &v) { v.relayCode = ""; v.securityCode = ""; })
            << failure("There is no entry for the Relay Activation Code", "txtRelayCode")
            << settingsWith([](SettingsValues &v) { v.relayCode = ""; v.securityCode = ""; });
        // The expected values keep the default PBX, so the emptied PBX box is filled before the
        // later call-time check refuses the values.
        QTest::newRow("empty PBX becomes (none) before the call time is refused")
            << settingsWith([](SettingsValues &v) { v.pbxNumber = ""; v.maxCallTime = ""; })
            << failure("There is no entry for the Maximum Call Time. To disable the Maximum Call Time feature "
                       "please enter 00.  Otherwise, please enter a 1 or 2 digit number",
                       "txtMaxCallTime")
            << settingsWith([](SettingsValues &v) { v.maxCallTime = ""; });
        // Star and hash are accepted in the PBX box, which other boxes refuse under the digit
        // rule.
        QTest::newRow("PBX *0# passes") << settingsWith([](SettingsValues &v) { v.pbxNumber = "*0#"; })
                                        << std::optional<ValidationFailure>()
                                        << settingsWith([](SettingsValues &v) { v.pbxNumber = "*0#"; });
        QTest::newRow("empty security code")
            << settingsWith([](SettingsValues &v) { v.securityCode = ""; })
            << failure("There is no entry for the Security Code.  Please enter a six-digit number", "txtSecurityCode")
            << settingsWith([](SettingsValues &v) { v.securityCode = ""; });
        // Five digits pass the empty check but fail the length check; the box keeps its text.
        QTest::newRow("five-digit security code")
            << settingsWith([](SettingsValues &v) { v.securityCode = "12345"; })
            << failure("The Security Code must be six digits long", "txtSecurityCode")
            << settingsWith([](SettingsValues &v) { v.securityCode = "12345"; });
        // Index 6 is entry point 2, code 3. An out-of-range code is the only refusal shown that
        // empties its box, with the emptied flag set.
        QTest::newRow("facility 256 emptied")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[6] = "256"; })
            << failure("The Facility Code must be a number between 0 and 255", "txtFacility23", true)
            << settingsWith([](SettingsValues &v) { v.facilityCodes[6] = ""; });
        // The range message, not the digit message, is given, so the number at the front is
        // range-checked before the trailing letters are seen; the box is emptied as for 256.
        QTest::newRow("facility 300 with letters after it emptied")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[0] = "300ab"; })
            << failure("The Facility Code must be a number between 0 and 255", "txtFacility11", true)
            << settingsWith([](SettingsValues &v) { v.facilityCodes[0] = ""; });
        // In range but only two digits long: refused and not emptied. Index 15 is the last box,
        // txtFacility44.
        QTest::newRow("facility 25 too short")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[15] = "25"; })
            << failure("The Facility Code must be three digits long", "txtFacility44")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[15] = "25"; });
        // Index 0 is set to 255, and the other fifteen codes keep their default "000", so both
        // ends of the range pass.
        QTest::newRow("facility 255 and 000 pass")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[0] = "255"; })
            << std::optional<ValidationFailure>() << settingsWith([](SettingsValues &v) { v.facilityCodes[0] = "255"; });
        // Index 1 fails the length rule and index 2 the range rule. Only the earlier box is
        // reported, and index 2 keeps "999", so checking stops at the first failure without
        // emptying later boxes.
        QTest::newRow("first facility failure wins")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[1] = "25"; v.facilityCodes[2] = "999"; })
            << failure("The Facility Code must be three digits long", "txtFacility12")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[1] = "25"; v.facilityCodes[2] = "999"; });
        // Pasted or stored text that the key and length rules would not let
        // through must not reach the controller, where it would shift fields.
        QTest::newRow("pasted letters in a relay time")
            << settingsWith([](SettingsValues &v) { v.relayTimes[1] = "a"; })
            << failure(kDigitMessage, "txtRelayTime2") << settingsWith([](SettingsValues &v) { v.relayTimes[1] = "a"; });
        // The length check, not the digit check, catches "123", so a value can be all digits and
        // still be refused.
        QTest::newRow("stored three-digit relay time")
            << settingsWith([](SettingsValues &v) { v.relayTimes[0] = "123"; })
            << failure("The relay activation time cannot be more than two digits long", "txtRelayTime1")
            << settingsWith([](SettingsValues &v) { v.relayTimes[0] = "123"; });
        // Unlike the PBX box, the relay code refuses a star.
        QTest::newRow("pasted star in the relay code")
            << settingsWith([](SettingsValues &v) { v.relayCode = "*"; }) << failure(kDigitMessage, "txtRelayCode")
            << settingsWith([](SettingsValues &v) { v.relayCode = "*"; });
        // The PBX limit is three characters; "1234" is refused on length even though each
        // character is a digit.
        QTest::newRow("stored four-character PBX")
            << settingsWith([](SettingsValues &v) { v.pbxNumber = "1234"; })
            << failure("The PBX number cannot be more than three digits long", "txtPBXNumber")
            << settingsWith([](SettingsValues &v) { v.pbxNumber = "1234"; });
        // The security code must be six digits: "50291x" has the right length but fails on its
        // last character.
        QTest::newRow("pasted letter in the security code")
            << settingsWith([](SettingsValues &v) { v.securityCode = "50291x"; })
            << failure(kDigitMessage, "txtSecurityCode") << settingsWith([](SettingsValues &v) { v.securityCode = "50291x"; });
        // A leading blank counts as a non-digit, so " 12" is refused rather than trimmed.
        QTest::newRow("pasted blank in a facility code")
            << settingsWith([](SettingsValues &v) { v.facilityCodes[4] = " 12"; })
            << failure(kDigitMessage, "txtFacility21") << settingsWith([](SettingsValues &v) { v.facilityCodes[4] = " 12"; });
    }
    // Compares both the refusal and the returned values, so the padding done before a refusal is
    // checked as well as the failure itself.
    void checksBeforeWriteInOrder()
    {
        QFETCH(SettingsValues, typed);
        QFETCH(std::optional<ValidationFailure>, refusal);
        QFETCH(SettingsValues, after);
        const settings::Validation checked = settings::validate(typed);
        QCOMPARE(checked.failure, refusal);
        QCOMPARE(checked.values, after);
    }

    // The relay code goes out as two positions and the PBX as three. Each typed '0' is sent as
    // ':', and a short value is padded on the right with a plain '0': relay "5" gives "50", "0"
    // gives ":0", and "10" gives "1:".
    void keypadEncodingForWrite_data()
    {
        QTest::addColumn<bool>("pbx");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("wire");
        QTest::newRow("relay code 5") << false << "5" << "50";
        QTest::newRow("relay code 10") << false << "10" << "1:";
        QTest::newRow("relay code 25") << false << "25" << "25";
        QTest::newRow("relay code 0") << false << "0" << ":0";
        QTest::newRow("relay code 00") << false << "00" << "::";
        // "(none)" goes out as three plain zeros. Otherwise the PBX follows the relay-code rule
        // with three positions, so "0" gives ":00", and "*0#" gives "*:#" with star and hash
        // unchanged.
        QTest::newRow("PBX (none)") << true << "(none)" << "000";
        QTest::newRow("PBX 9") << true << "9" << "900";
        QTest::newRow("PBX 90") << true << "90" << "9:0";
        QTest::newRow("PBX *9") << true << "*9" << "*90";
        QTest::newRow("PBX 0") << true << "0" << ":00";
        QTest::newRow("PBX *0#") << true << "*0#" << "*:#";
        QTest::newRow("PBX 123") << true << "123" << "123";
    }
    void keypadEncodingForWrite()
    {
        QFETCH(bool, pbx);
        QFETCH(QString, typed);
        QFETCH(QString, wire);
        // The same typed text would encode to a different width for each box, so the pbx column
        // picks the encoder.
        QCOMPARE(pbx ? settings::pbxNumberForWrite(typed) : settings::relayCodeForWrite(typed), wire);
    }

    void writeMessages()
    {
        const SettingsValues v = newBuildingSettings();
        // Sixteen default codes of "000" make 48 zeros after the "SW1" header.
        QCOMPARE(settings::writeMessage1(v), "SW1" + QString(48, '0'));
        // Defaults traced: relay times "05" four times, relay code "72", call time "40", PBX
        // "000", security code "502917", and switch characters "101".
        QCOMPARE(settings::writeMessage2(v), QStringLiteral("SW20505050572400005029171" "01"));
        SettingsValues edited = v;
        edited.facilityCodes[0] = "001";
        edited.facilityCodes[15] = "255";
        edited.relayTimes = {"05", "10", "07", "99"};
        edited.relayCode = "0";
        edited.maxCallTime = "00";
        edited.pbxNumber = "*0#";
        edited.securityCode = "000120";
        edited.keylessEnabled = edited.ringThruEnabled = edited.emergencyEnabled = true;
        const QString message1 = settings::writeMessage1(edited);
        // 3 header characters plus 16 codes of 3 digits each.
        QCOMPARE(message1.size(), 51);
        QCOMPARE(message1, "SW1001" + QString(42, '0') + "255"); // facility codes never colon-encoded
        // Traced: "05100799" are the relay times as typed, relay code "0" becomes ":0", call time
        // "00" stays plain, the PBX is "*:#", the security code "000120" keeps its zeros, and all
        // three switches on give "111". Only the relay code and PBX are colon-encoded.
        QCOMPARE(settings::writeMessage2(edited), QStringLiteral("SW205100799:000*:#000120111"));
        edited.keylessEnabled = edited.ringThruEnabled = edited.emergencyEnabled = false;
        // All three switches off give "000" after the unchanged security code.
        QVERIFY(settings::writeMessage2(edited).endsWith("000120000"));
    }

    // A block 2 reply holds 8 relay-time characters, 2 for the relay code, 2 for the call time, 3
    // for the PBX, 6 for the security code, 3 switches, then CR. On the read side 'A' stands for a
    // typed zero.
    void block2ReplyDecoding_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("boxes"); // relay times 1-4, relay code, call time, PBX, security code
        QTest::addColumn<QString>("switches");  // "E" enabled, "D" disabled
        // Traced: relay code "72" is kept, PBX "000" becomes "(none)", "5A2917" becomes "502917",
        // and switches "101" read as enabled, disabled, enabled.
        QTest::newRow("new controller") << "050505057240000" "5A2917" "101\r"
                                        << QStringList{"05", "05", "05", "05", "72", "40", "(none)", "502917"}
                                        << "EDE";
        // 'A' becomes '0' and the plain '0' padding is dropped: relay "1A" gives "10", and PBX
        // "9A0" gives "90".
        QTest::newRow("relay code 1A, PBX 9A0") << "10200399" "1A" "00" "9A0" "123456" "111\r"
                                                << QStringList{"10", "20", "03", "99", "10", "00", "90", "123456"}
                                                << "EEE";
        // Padding-only positions vanish: "50" gives "5", "900" gives "9", and an all-'A' security
        // code gives six zeros. Switches "000" are all disabled.
        QTest::newRow("relay code 50, PBX 900") << "05050505" "50" "40" "900" "AAAAAA" "000\r"
                                                << QStringList{"05", "05", "05", "05", "5", "40", "9", "000000"}
                                                << "DDD";
        // A relay code of "00" is pure padding and loads as empty. "*A#" gives "*0#", and a blank
        // switch character reads as disabled.
        QTest::newRow("relay code 00, PBX *A#") << "05050505" "00" "40" "*A#" "12A456" "1 2\r"
                                                << QStringList{"05", "05", "05", "05", "", "40", "*0#", "120456"}
                                                << "EDD";
        // A reply that stops inside a field fills that box with the characters that came ("12").
        // The switches that never arrived read as disabled.
        QTest::newRow("short reply inside the security code")
            << "05050505" "72" "40" "000" "12" << QStringList{"05", "05", "05", "05", "72", "40", "(none)", "12"}
            << "DDD";
        // Boxes wholly past the end are emptied: the PBX shows "" here, not "(none)".
        QTest::newRow("short reply inside the relay code")
            << "050505057" << QStringList{"05", "05", "05", "05", "7", "", "", ""} << "DDD";
        // One switch character arrived; the two missing ones count as disabled.
        QTest::newRow("switches cut after the first") << "05050505" "72" "40" "000" "502917" "1"
                                                      << QStringList{"05", "05", "05", "05", "72", "40", "(none)",
                                                                     "502917"}
                                                      << "EDD";
        // An empty reply empties all eight boxes and disables every switch.
        QTest::newRow("silence") << "" << QStringList{"", "", "", "", "", "", "", ""} << "DDD";
    }
    void block2ReplyDecoding()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, boxes);
        QFETCH(QString, switches);
        SettingsValues v = newBuildingSettings();
        // Non-default facility codes let the last check show that a block 2 reply leaves block 1
        // values alone.
        v.facilityCodes.fill("123");
        settings::applyBlock2Reply(v, reply);
        QCOMPARE((QStringList{v.relayTimes[0], v.relayTimes[1], v.relayTimes[2], v.relayTimes[3], v.relayCode,
                              v.maxCallTime, v.pbxNumber, v.securityCode}),
                 boxes);
        QString shown;
        for (bool enabled : {v.keylessEnabled, v.ringThruEnabled, v.emergencyEnabled})
            shown += enabled ? 'E' : 'D';
        QCOMPARE(shown, switches);
        QCOMPARE(v.facilityCodes[0], QStringLiteral("123")); // the other block is not touched
    }

    // Codes are i * 16 written as three digits, "000", "016" up to "240", concatenated into a
    // 48-digit reply.
    void block1ReplyDecoding_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        QStringList full;
        QString wire;
        for (int i = 0; i < 16; ++i) {
            full << QStringLiteral("%1").arg(i * 16, 3, 10, QLatin1Char('0'));
            wire += full.last();
        }
        QTest::newRow("full reply") << wire + "\r" << full;
        QStringList cut = full.mid(0, 5);
        cut << "0";
        while (cut.size() < 16)
            cut << "";
        // 16 characters are five whole codes (15 characters) plus the "0" that starts code 6. Code
        // 6 loads as "0", and the ten after it load empty.
        QTest::newRow("reply cut inside code 6") << wire.left(16) << cut;
        QTest::newRow("silence") << "" << QStringList(16, "");
    }
    void block1ReplyDecoding()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        SettingsValues v = newBuildingSettings();
        settings::applyBlock1Reply(v, reply);
        QCOMPARE(QStringList(v.facilityCodes.begin(), v.facilityCodes.end()), codes);
        // The relay code keeps its default "72", so a block 1 reply touches only the facility
        // codes.
        QCOMPARE(v.relayCode, QStringLiteral("72"));
    }

    // The understood checks judge only the shape of a reply. Block 1 must be 48 digits and a CR.
    // Block 2 must be 24 characters of digits, 'A', '*' or '#', with switches of '0', '1' or
    // blank, then a CR.
    void replyForm_data()
    {
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("understood");
        const QString block1 = QString(48, '0') + "\r";
        const QString block2 = QStringLiteral("050505057240000" "5A2917" "101\r");
        QTest::newRow("block 1 of a new controller") << 1 << block1 << true;
        // Any digit is accepted here even where a screen would refuse the value (999 > 255); range
        // is not part of the shape.
        QTest::newRow("block 1 with values no screen takes") << 1 << QString(48, '9') + "\r" << true;
        // 49 characters with no CR at the end, so the total length alone does not make a reply
        // understood.
        QTest::newRow("block 1 without its CR") << 1 << QString(49, '0') << false;
        QTest::newRow("block 1 of sevens without end") << 1 << QString(49, '7') << false;
        QTest::newRow("block 1 one short") << 1 << QString(47, '0') + "\r" << false;
        QTest::newRow("block 1 with a letter") << 1 << "12x" + QString(45, '0') + "\r" << false;
        QTest::newRow("block 2 of a new controller") << 2 << block2 << true;
        // Keypad signs and 'A' pass in the relay-code, PBX and security-code positions.
        QTest::newRow("block 2 with keypad signs") << 2 << QStringLiteral("99999999" "*#" "99" "*A#" "*#A*#A" "000\r")
                                                   << true;
        // The CR falls short of the end, with "00" after it, so a reply that slid by one character
        // is refused as a whole.
        QTest::newRow("block 2 shifted by a late character")
            << 2 << QStringLiteral("72405050505" "5A2917" "101\r00") << false;
        QTest::newRow("block 2 with a blank switch") << 2 << QStringLiteral("050505057240000" "5A2917" "1 1\r")
                                                     << true;
        QTest::newRow("block 2 with a letter for a switch")
            << 2 << QStringLiteral("050505057240000" "5A2917" "1x1\r") << false;
        QTest::newRow("block 2 with a letter in a relay time")
            << 2 << QStringLiteral("0B0505057240000" "5A2917" "101\r") << false;
        // A DEL byte in the first relay-time position is refused like a letter.
        QTest::newRow("block 2 with DEL first") << 2 << QStringLiteral("\x7f" "50505057240000" "5A2917" "101\r")
                                                << false;
    }
    void replyForm()
    {
        QFETCH(int, block);
        QFETCH(QString, reply);
        QFETCH(bool, understood);
        QCOMPARE(block == 1 ? settings::block1Understood(reply) : settings::block2Understood(reply), understood);
    }

    // Each row changes one field of one row in a fresh settings table, or deletes the last of the
    // eleven rows, and says what loadSettings gives. Row 8 (the ninth) holds the keyless switch in
    // field 1.
    void loadingTheElevenRows_data()
    {
        QTest::addColumn<int>("row"); // 0-based position in the table; -1 deletes the last row
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("keyless"); // 1 enabled, 0 disabled, -1 the table cannot be shown
        QTest::newRow("defaults") << 0 << 1 << QVariant("05") << 1;
        // Switch text is read as a number: "1.0" and " 1 " count as 1, and enable the switch.
        QTest::newRow("switch 1.0 is the number 1") << 8 << 1 << QVariant("1.0") << 1;
        QTest::newRow("switch with blanks around 1") << 8 << 1 << QVariant(" 1 ") << 1;
        QTest::newRow("switch 0") << 8 << 1 << QVariant("0") << 0;
        // Any number other than 1, and an unset value, load as disabled; non-numeric or empty text
        // makes loading throw.
        QTest::newRow("switch 2") << 8 << 1 << QVariant("2") << 0;
        QTest::newRow("switch unset") << 8 << 1 << QVariant() << 0;
        QTest::newRow("switch not a number") << 8 << 1 << QVariant("yes") << -1;
        QTest::newRow("switch empty text") << 8 << 1 << QVariant("") << -1;
        QTest::newRow("relay time unset") << 2 << 1 << QVariant() << -1;
        // Row 3 is entry point 4; fields 2 to 5 hold its four facility codes, so field 5 is code
        // 4.
        QTest::newRow("facility code 4 of entry point 4 unset") << 3 << 5 << QVariant() << -1;
        QTest::newRow("security code unset") << 7 << 1 << QVariant() << -1;
        // An empty relay time loads as typed, while an unset one throws.
        QTest::newRow("empty relay time text is shown") << 0 << 1 << QVariant("") << 1;
        QTest::newRow("ten rows") << -1 << 0 << QVariant() << -1;
    }
    void loadingTheElevenRows()
    {
        QFETCH(int, row);
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(int, keyless);
        testsupport::AppFixture fx;
        // A new database with one building per run, so every row starts from the defaults.
        fx.makeDatabase();
        fx.addBuilding("Oak Court");
        auto database = db::Database::open(app::session().DatabasePath);
        auto rows = database->openRecordset(db::settingsTableName("Oak Court"));
        // Moving forward `row` times reaches the 0-based row. For -1 it moves ten times to the
        // eleventh row, which is then deleted.
        for (int i = 0; i < (row < 0 ? 10 : row); ++i)
            rows->moveNext();
        if (row < 0) {
            rows->deleteCurrent();
        } else {
            rows->edit();
            rows->setValue(field, value);
            rows->update();
        }
        // Loading uses a second recordset positioned at the start, not the one left on the changed
        // row.
        auto reopened = database->openRecordset(db::settingsTableName("Oak Court"));
        if (keyless < 0) {
            QVERIFY_THROWS_EXCEPTION(db::DbError, settings::loadSettings(*reopened));
            return;
        }
        const SettingsValues loaded = settings::loadSettings(*reopened);
        SettingsValues expected = newBuildingSettings();
        expected.keylessEnabled = keyless == 1;
        // Only row 0 alters a value that loads as given; other rows that load differ from the
        // defaults only in the keyless switch.
        if (row == 0)
            expected.relayTimes[0] = value.toString();
        QCOMPARE(loaded, expected);
    }

    // Each stored row starts with its 1-based number. Rows 1 to 4 hold a relay time and the four
    // facility codes of that entry point; later rows hold one value and nulls.
    void storingTheElevenRows()
    {
        testsupport::AppFixture fx;
        fx.makeDatabase();
        fx.addBuilding("Oak Court");
        const QString table = db::settingsTableName("Oak Court");
        auto database = db::Database::open(app::session().DatabasePath);
        SettingsValues v = newBuildingSettings();
        v.relayTimes = {"05", "10", "07", "99"};
        // Index 5 is entry point 2, code 2, so it lands in the fourth column of row 2.
        v.facilityCodes[5] = "255";
        v.relayCode = "0";
        v.pbxNumber = "*0#";
        v.keylessEnabled = false;
        v.ringThruEnabled = true;
        settings::storeSettings(*database, *database->openRecordset(table), v);
        const QList<QStringList> rows = testsupport::tableRows(app::session().DatabasePath, table);
        QCOMPARE(rows.size(), 11);
        QCOMPARE(rows[0], (QStringList{"1", "05", "000", "000", "000", "000"}));
        QCOMPARE(rows[1], (QStringList{"2", "10", "000", "255", "000", "000"}));
        QCOMPARE(rows[3], (QStringList{"4", "99", "000", "000", "000", "000"}));
        // The relay code is stored as typed. tableRows shows unused fields as "<null>".
        QCOMPARE(rows[4], (QStringList{"5", "0", "<null>", "<null>", "<null>", "<null>"})); // as typed, not ":0"
        QCOMPARE(rows[5].mid(0, 2), (QStringList{"6", "*0#"}));
        QCOMPARE(rows[7].mid(0, 2), (QStringList{"8", "502917"}));
        // Keyless off is stored as "0"; rows 10 and 11 hold ring-through (set on here) and the
        // third switch (on by default).
        QCOMPARE(rows[8].mid(0, 2), (QStringList{"9", "0"}));
        QCOMPARE(rows[9].mid(0, 2), (QStringList{"10", "1"}));
        QCOMPARE(rows[10].mid(0, 2), (QStringList{"11", "1"}));
        // Loading what was stored gives back the same values, so store and load agree field for
        // field.
        QCOMPARE(settings::loadSettings(*database->openRecordset(table)), v);

        // A table short of a row takes none of the values.
        auto shortened = database->openRecordset(table);
        for (int i = 0; i < 10; ++i)
            shortened->moveNext();
        // Deleting the eleventh row leaves ten, a table loadSettings also refuses.
        shortened->deleteCurrent();
        const QList<QStringList> before = testsupport::tableRows(app::session().DatabasePath, table);
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 settings::storeSettings(*database, *database->openRecordset(table), newBuildingSettings()));
        // The table is compared before and after the failed store, so a refused store writes
        // nothing at all.
        QCOMPARE(testsupport::tableRows(app::session().DatabasePath, table), before);
    }
};

// Runs every test slot with the given arguments and returns Qt Test's result.
int runSettingsRulesTest(int argc, char **argv)
{
    SettingsRulesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsrules.moc"
#include "support/settingsvalues.h"
