#pragma once
// One controller command and its reply, the framing every data writer and
// reader uses: drop what arrived before it, send the text as it is, read
// `count` characters within the command time-out (and whatever came beyond
// them at once, so an over-long reply shows), keep the reply in LastReply.
// No retry.
#include "link/controllerlink.h"

#include <QList>

namespace comm {

inline const QString kAcknowledgement = QStringLiteral("OK\r");

QString exchange(ControllerLink &line, const QString &command, int count);

// Keeps `reply` in LastReply when the line runs on the user-interface thread
// (a line of a worker thread keeps its own); returns it.
const QString &keepLastReply(const QString &reply);

// The characters a field of a reply may hold, on the read side of the
// keypad encoding ("0" an unused position, "A" the digit 0). A controller
// programmed at its keypad may hold what the screens would refuse; these
// take every value a keypad can store.
inline const QString kDigitChars = QStringLiteral("0123456789");
inline const QString kKeypadChars = QStringLiteral("0123456789A*#");
inline const QString kDialChars = QStringLiteral("0123456789A*#,C");

struct ReplyField {
    int start = 0; // from 0
    int width = 0;
    QString allowed;
};
// A reply of exactly `length` characters, the last a CR, each field holding
// only its characters.
bool replyUnderstood(const QString &reply, int length, const QList<ReplyField> &fields);

// Settings applied again and "BY" sent on the open port; nothing is read.
void endSession(ControllerLink &line);
// For a session ended without a screen's delay timer (the command line, a
// worker of many buildings): "BY", the end-of-session delay for the
// controller to hang up, then the line closed. A line already gone is closed.
void endSessionAndClose(ControllerLink &line);

// The handshake passes when the reply's last three characters are "OK" CR.
bool handshakeAccepted(const QString &reply);
// The most a handshake reply is read for, characters before the "OK" CR included.
inline constexpr int kHandshakeReplyLimit = 64;

// A modem's final answer to a dial that failed (BUSY, NO CARRIER, ...), complete
// with its line end: there is no point waiting out the dial time-out after it.
bool dialRefused(const QByteArray &arrived);

// The dial string: blanks off both ends, every "-" taken out.
QString dialString(const QString &number);

} // namespace comm
