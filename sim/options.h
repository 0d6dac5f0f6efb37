#pragma once
// How a simulator behaves: one plain value per command-line flag, so a test
// in any subsystem can start a simulator in-process with short delays and
// exactly the faults it needs. sim/README.md documents the flags.
#include "sim/memory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

// What --noise puts in front of a reply: line noise the program must not
// take for an acknowledgement.
inline const QByteArray kNoise = QByteArrayLiteral("~#");

struct Options {
    bool modem = false;                 // --modem
    int dialDelayMs = 1000;             // --dial-delay MS
    QByteArray dialResult = "CONNECT 9600";  // --dial-result BUSY|NO CARRIER|NO ANSWER|NO DIALTONE
    int baud = 0;                       // --baud N: every character takes 10 bit times; 0 = no pacing
    int latencyMs = 0;                  // --latency MS: think time before each reply
    bool silent = false;                // --silent: the controller never answers
    int replyDelayMs = 0;               // --reply-delay MS
    std::optional<QByteArray> wrongReply{};  // --wrong-reply TEXT: the answer to every write
    bool wrongReplyAll = false;         // --wrong-reply-all: reads, the handshake and the dial get it too
    int failAfter = -1;                 // --fail-after N: command N+1 gets no answer; -1 = never
    int hangupAfter = -1;               // --hangup-after N: the line closes after N commands; -1 = never
    bool noise = false;                 // --noise: kNoise before every reply
    // Hostile faults: a line or peer that lies, floods or never stops.
    int extraAckAfter = -1;             // --extra-ack-after N: command N's reply gets one more "OK" CR, command N+1 is lost
    int cutReply = 0;                   // --cut-reply K: every reply loses its last K characters
    int padReply = 0;                   // --pad-reply K: K characters "0" before every reply's last one
    bool garbage = false;               // --garbage: every reply's first character is DEL (0x7f)
    bool endless = false;               // --endless: the first command is answered by "7" without end
    int dripMs = 0;                     // --drip MS: replies go out one character every MS
    int vanishAfter = -1;               // --vanish-after N: gone, without a reply, at command N+1
    bool openSubnegotiation = false;    // --open-subnegotiation: with --tcp, IAC SB without end
    bool negotiationFlood = false;      // --negotiation-flood: with --tcp, WILL/DO offers without end
    QString stateFile{};                // --state FILE
    QString logFile{};                  // --log FILE
    QString linkPath{};                 // --link PATH: a symbolic link to the device
    int tcpPort = -1;                   // --tcp PORT: also a device server on 127.0.0.1 (0: any free port); -1 = none
    bool rfc2217 = false;               // --rfc2217: that device server speaks RFC 2217, not raw TCP
    // --frame-timeout MS: a partial command followed by this much silence is
    // dropped, so a sender that gave up halfway is heard again; 0 = never.
    int frameTimeoutMs = 500;
    // After the last reply before a hang-up, how long the terminal gets to
    // read it: closing a pseudo-terminal discards what its reader has not read.
    int hangupGraceMs = 100;
    // The memory to start from when there is no state file; empty = a new controller.
    std::optional<Memory> memory{};
};

struct ParsedArguments {
    Options options;
    bool help = false;
    QString helpText;
    QString versionText;  // set when --version was asked for
    QString error;  // empty when the arguments were good
};

// Parses the arguments of tarvix-sim (args[0] is the program name).
ParsedArguments parseArguments(const QStringList &args);

// "\r", "\n", "\\" and "\xHH" in a flag's text become the bytes they name,
// so a wrong reply can carry a carriage return.
QByteArray unescape(const QString &text);

}  // namespace sim
