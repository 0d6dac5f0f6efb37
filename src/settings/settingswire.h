#pragma once
// The settings on the wire: the keypad encoding, the two write messages
// "SW1" and "SW2", the decoding of the replies to "SR1" and "SR2", and the
// exchanges that send and read them on an open line.
#include "link/controllerlink.h"
#include "settings/settingsrules.h"

namespace settings {

inline const QString kWriteBlock1 = QStringLiteral("SW1");
inline const QString kWriteBlock2 = QStringLiteral("SW2");
inline const QString kReadBlock1 = QStringLiteral("SR1");
inline const QString kReadBlock2 = QStringLiteral("SR2");
inline constexpr int kBlock1ReplyLength = 49;
inline constexpr int kBlock2ReplyLength = 25;
inline constexpr int kAcknowledgementLength = 3;

// A keypad field for a write: every "0" becomes ":", and "0" fills the unused
// positions on the right up to `width`.
QString keypadForWrite(const QString &text, int width);
// The relay activation code (2 positions) and the PBX number (3 positions,
// "(none)" as three unused positions) in their wire form.
QString relayCodeForWrite(const QString &relayCode);
QString pbxNumberForWrite(const QString &pbxNumber);
// A keypad field from a read: "0" (an unused position) dropped, "A" the digit 0.
QString keypadFromRead(QString field);

// The write messages from validated values: 51 and 27 characters.
QString writeMessage1(const SettingsValues &values);
QString writeMessage2(const SettingsValues &values);

// The replies to "SR1" and "SR2" put into `values`; a short reply fills each
// field with the characters it has (possibly none), and a missing switch
// character reads as disabled.
void applyBlock1Reply(SettingsValues &values, const QString &reply);
void applyBlock2Reply(SettingsValues &values, const QString &reply);

// Sends "SW1" and, once it is acknowledged, "SW2": true only when both were
// answered with exactly "OK" CR. The last reply stays in LastReply.
// Throws comm::LinkError when the line fails.
bool sendSettings(comm::ControllerLink &line, const SettingsValues &validated);

// Whether a reply to "SR1" / "SR2" has the form the controller gives: its
// exact length, a CR last, digits where the fields hold numbers, the keypad's
// characters in keypad fields and "1", "0" or a blank for a switch.
bool block1Understood(const QString &reply);
bool block2Understood(const QString &reply);

// Sends one read request and puts its reply into `values`: true when the
// reply was understood. A silent controller reads as empty fields; a reply
// not understood changes nothing and is counted on the line. Throws
// comm::LinkError when the line fails; `values` then keeps what the
// earlier blocks gave it.
bool readBlock1(comm::ControllerLink &line, SettingsValues &values);
bool readBlock2(comm::ControllerLink &line, SettingsValues &values);

} // namespace settings
