#pragma once
// A building's special codes, free of widgets and of the line: the six entries
// (one master entry code, five maintenance entry codes) with their field
// rules, the check Write makes before it stores or sends anything, and the
// keypad encodings of the "EW" write message and the "ER" reply. The screen
// and the command-line tool both work through these.
#include "ui/fieldrule.h"
#include "ui/messages.h"

#include <QString>

#include <array>
#include <optional>

namespace specialcodes {

inline constexpr int kCodeCount = 6;  // master, then maintenance 1 to 5
inline constexpr int kCodeWidth = 6;  // digits of the longest code, and of a field on the wire
inline constexpr int kShortestCode = 4;

// The six codes in entry order, each as typed; an empty text is "no code".
using Codes = std::array<QString, kCodeCount>;

// One entry of the screen: its box, its label and the label's caption.
struct Entry {
    QString box;
    QString label;
    QString caption;
};
const std::array<Entry, kCodeCount> &entries();

// The key rule (digits only) and the length rule (six at most) of entry `entry`.
ui::FieldRule fieldRule(int entry);

inline const QString kDigitMessage = QStringLiteral("This digit must be a number from 0 - 9");
inline const QString kMasterTooLong = QStringLiteral("The master entry code cannot be more than six digits long");
inline const QString kMaintenanceTooLong =
    QStringLiteral("Maintenance entry codes cannot be more than six digits long");
inline const QString kMasterLength = QStringLiteral("The Master Entry Code must be from four to six digits long");
inline const QString kMaintenanceLength =
    QStringLiteral("Maintenance Entry Codes must be from four to six digits long");

// A refused Write: the message and the entry that gets the focus.
struct Refusal {
    QString message;
    int entry = 0;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// Write's check, in entry order; the first entry that is not empty and is not
// four to six digits stops it. Besides the short codes the keys let through,
// this also refuses what only pasting or an edited database can bring (a
// letter, more than six characters), so the controller never stores a code
// its keypad cannot enter.
std::optional<Refusal> checkCodes(const Codes &codes);

// One code as the write message carries it: zeros as ":", filled to six on
// the right with "0". Any other character goes out unchanged.
QString encodeCode(const QString &code);

inline const QString kWriteCommand = QStringLiteral("EW");
inline const QString kReadCommand = QStringLiteral("ER");
inline constexpr int kWriteMessageLength = 2 + kCodeCount * kCodeWidth; // 38
inline constexpr int kReadReplyLength = kCodeCount * kCodeWidth + 1;    // 37: the last is not used

// "EW" and the six encoded codes, with no separator and no terminator; 38
// characters for codes that passed checkCodes.
QString writeMessage(const Codes &codes);

// One field of the reply: every "0" (an unused position) dropped first, then
// every "A" turned into the digit zero. Other characters pass unchanged.
QString decodeCode(const QString &field);

// The six fields of an "ER" reply, cut at 6-character steps; a field beyond
// the end of a short reply is shorter or empty.
Codes decodeReply(const QString &reply);

} // namespace specialcodes

namespace specialcodes {

// What Write and the read from the controller tell the user: the system's shared messages.
using ui::kNoDatabase;
using ui::kNotResponding;
using ui::kNotVerified;
using ui::kTransferError;
using ui::kTransferred;

} // namespace specialcodes
