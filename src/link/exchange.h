#pragma once
// One controller command and its reply, the framing every data writer and
// reader uses: send the text as it is, read `count` characters within the
// command time-out, keep the reply in LastReply. No retry.
#include "link/controllerlink.h"

namespace comm {

inline const QString kAcknowledgement = QStringLiteral("OK\r");

QString exchange(ControllerLink &line, const QString &command, int count);

// Keeps `reply` in LastReply when the line runs on the user-interface thread
// (a line of a worker thread keeps its own); returns it.
const QString &keepLastReply(const QString &reply);

// Settings applied again and "BY" sent on the open port; nothing is read.
void endSession(ControllerLink &line);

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
