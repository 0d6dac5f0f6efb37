/*
 * Turns validated SettingsValues into the two write messages and turns read replies back into
 * values, by fixed character positions. Write message 1 is "SW1" plus 16 three-character codes (51
 * characters). Write message 2 is "SW2" plus 8 + 2 + 2 + 3 + 6 + 3 = 24 characters (27). Keypad
 * fields are encoded for writing with keypadForWrite and decoded after reading with
 * keypadFromRead. sendSettings sends the two messages in order. readBlock1 and readBlock2 share
 * readBlock, which decides between applying a reply, treating silence as empty fields, or counting
 * a reply that was not understood.
 */
#include "settings/settingswire.h"
#include "link/exchange.h"

namespace settings {

QString keypadForWrite(const QString &text, int width)
{
    QString wire = text;
    // For example, "305" at width 3 becomes "3:5", and "7" at width 2 becomes "70". leftJustified
    // does not cut text longer than `width`.
    wire.replace(QLatin1Char('0'), QLatin1Char(':'));
    return wire.leftJustified(width, QLatin1Char('0'));
}

QString relayCodeForWrite(const QString &relayCode) { return keypadForWrite(relayCode, 2); }

QString pbxNumberForWrite(const QString &pbxNumber)
{
    // "(none)" becomes three unused positions: "000".
    return keypadForWrite(pbxNumber == kNoPbx ? QString() : pbxNumber, 3);
}

QString keypadFromRead(QString field)
{
    // Zeros are removed before "A" turns into "0"; in the other order, the real zeros would be
    // removed too. For example, "3A5" gives "305" and "70" gives "7".
    field.remove(QLatin1Char('0'));
    field.replace(QLatin1Char('A'), QLatin1Char('0'));
    return field;
}

QString writeMessage1(const SettingsValues &values)
{
    QString message = kWriteBlock1;
    for (const QString &code : values.facilityCodes)
        message += code;
    return message;
}

QString writeMessage2(const SettingsValues &values)
{
    QString message = kWriteBlock2;
    for (const QString &time : values.relayTimes)
        message += time;
    message += relayCodeForWrite(values.relayCode);
    // The maximum call time goes unencoded, as the two digits validate padded it to.
    message += values.maxCallTime;
    message += pbxNumberForWrite(values.pbxNumber);
    message += values.securityCode;
    for (bool enabled : {values.keylessEnabled, values.ringThruEnabled, values.emergencyEnabled})
        message += enabled ? QLatin1Char('1') : QLatin1Char('0');
    return message;
}

void applyBlock1Reply(SettingsValues &values, const QString &reply)
{
    // The 48 code characters come before the closing CR; a shorter reply gives short or empty
    // codes.
    for (int i = 0; i < kFacilityCodes; ++i)
        values.facilityCodes[i] = reply.mid(i * 3, 3);
}

void applyBlock2Reply(SettingsValues &values, const QString &reply)
{
    // Positions: relay times 0–7, relay code 8–9, maximum call time 10–11, PBX 12–14, security
    // code 15–20, switches 21–23, and the CR at 24.
    for (int i = 0; i < kEntryPoints; ++i)
        values.relayTimes[i] = reply.mid(i * 2, 2);
    values.relayCode = keypadFromRead(reply.mid(8, 2));
    values.maxCallTime = reply.mid(10, 2);
    const QString pbx = reply.mid(12, 3);
    // Three unused positions, "000", read as no PBX.
    values.pbxNumber = pbx == QLatin1String("000") ? kNoPbx : keypadFromRead(pbx);
    values.securityCode = reply.mid(15, 6).replace(QLatin1Char('A'), QLatin1Char('0'));
    auto enabled = [&](qsizetype position) {
        // The bounds test makes a switch beyond a short reply read as disabled.
        return position < reply.size() && reply[position] == QLatin1Char('1');
    };
    values.keylessEnabled = enabled(21);
    values.ringThruEnabled = enabled(22);
    values.emergencyEnabled = enabled(23);
}

bool sendSettings(comm::ControllerLink &line, const SettingsValues &validated)
{
    // If the first message is not acknowledged, the second is never sent.
    if (comm::exchange(line, writeMessage1(validated), kAcknowledgementLength) != comm::kAcknowledgement)
        return false;
    return comm::exchange(line, writeMessage2(validated), kAcknowledgementLength) == comm::kAcknowledgement;
}

bool block1Understood(const QString &reply)
{
    return comm::replyUnderstood(reply, kBlock1ReplyLength, {{0, kFacilityCodes * 3, comm::kDigitChars}});
}

bool block2Understood(const QString &reply)
{
    return comm::replyUnderstood(reply, kBlock2ReplyLength,
                                 {{0, 8, comm::kDigitChars},     // relay times
                                  {8, 2, comm::kKeypadChars},    // relay code
                                  {10, 2, comm::kDigitChars},    // maximum call time
                                  {12, 9, comm::kKeypadChars},   // PBX number, security code
                                  {21, 3, QStringLiteral("01 ")}}); // switches: a blank reads disabled
}

namespace {

// A reply not understood leaves `values` as they were; silence reads as empty fields.
bool readBlock(comm::ControllerLink &line, const QString &request, int length, bool (*understood)(const QString &),
               void (*apply)(SettingsValues &, const QString &), SettingsValues &values)
{
    const QString reply = comm::exchange(line, request, length);
    // Silence is applied too: mid on an empty reply gives empty fields and every switch reads
    // disabled, yet false is returned.
    if (understood(reply) || reply.isEmpty()) {
        apply(values, reply);
        return !reply.isEmpty();
    }
    // A reply that is neither understood nor empty leaves `values` untouched and is only counted.
    line.countMisunderstoodExchange();
    return false;
}

} // namespace

bool readBlock1(comm::ControllerLink &line, SettingsValues &values)
{
    return readBlock(line, kReadBlock1, kBlock1ReplyLength, block1Understood, applyBlock1Reply, values);
}

bool readBlock2(comm::ControllerLink &line, SettingsValues &values)
{
    return readBlock(line, kReadBlock2, kBlock2ReplyLength, block2Understood, applyBlock2Reply, values);
}

} // namespace settings
