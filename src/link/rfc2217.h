#pragma once
// The program's side of a serial device server reached by RFC 2217 (Telnet
// COM port control): the Telnet byte codec and the negotiation that sets the
// far end's serial line. Pure: bytes in, bytes out, no socket in sight, so
// every case is a row of a table.
#include "link/portnaming.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace comm::telnet {

inline constexpr quint8 kSe = 240;
inline constexpr quint8 kSb = 250;
inline constexpr quint8 kWill = 251;
inline constexpr quint8 kWont = 252;
inline constexpr quint8 kDo = 253;
inline constexpr quint8 kDont = 254;
inline constexpr quint8 kIac = 255;

inline constexpr quint8 kBinary = 0;
inline constexpr quint8 kComPortOption = 44;

// Client-to-server COM-PORT-OPTION commands; the server answers each with its
// number plus 100 and the value now in force.
inline constexpr quint8 kSetBaudRate = 1;
inline constexpr quint8 kSetDataSize = 2;
inline constexpr quint8 kSetParity = 3;
inline constexpr quint8 kSetStopSize = 4;
inline constexpr quint8 kSetControl = 5;
inline constexpr quint8 kServerReply = 100;

// Every IAC byte doubled: the form any data byte takes on a Telnet connection.
QByteArray escape(QByteArrayView data);
// IAC verb option, for WILL, WONT, DO and DONT.
QByteArray negotiation(quint8 verb, quint8 option);
// IAC SB option payload IAC SE, the payload escaped.
QByteArray subnegotiation(quint8 option, QByteArrayView payload);

// One Telnet command taken out of the stream: a negotiation (verb WILL, WONT,
// DO or DONT) or a subnegotiation (verb SB, with its unescaped payload).
struct Command {
    quint8 verb = 0;
    quint8 option = 0;
    QByteArray payload;
    bool operator==(const Command &) const = default;
};

// Splits what arrives into data bytes and commands. Pieces may end anywhere,
// even inside a command: the rest is kept for the next piece. Two-byte
// commands (NOP, GA, ...) are dropped. A carriage return the far end sent in
// its line mode (not binary) carries a NUL, which is taken out. A
// subnegotiation keeps at most kSubnegotiationLimit bytes of its payload.
class Decoder {
public:
    static constexpr qsizetype kSubnegotiationLimit = 256;
    struct Result {
        QByteArray data;
        QList<Command> commands;
    };
    Result feed(QByteArrayView bytes);
    void setBinary(bool binary) { m_binary = binary; }

private:
    enum class State { Data, Iac, Option, SubOption, SubData, SubIac, AfterCr };
    State m_state = State::Data;
    quint8 m_verb = 0;
    Command m_sub;
    bool m_binary = false;
};

// The negotiation of one RFC 2217 connection. opening() is sent first: the
// offers of COM port control and binary transmission both ways. Once the
// server agrees to COM port control, the line settings go out; the
// connection is ready when the server has confirmed each of them.
class ComPortClient {
public:
    enum class State { Negotiating, Ready, Refused };

    explicit ComPortClient(LineSettings settings = {});

    static QByteArray opening();
    // The line's characters among what arrived, and what to send back.
    struct Received {
        QByteArray data;
        QByteArray reply;
    };
    Received receive(QByteArrayView bytes);
    // Data for the line in the form the connection carries it.
    QByteArray send(QByteArrayView data) const;

    State state() const { return m_state; }
    // The most option offers and requests a connection answers: a server
    // settles each option once or twice, so past this it is flooding.
    static constexpr int kNegotiationLimit = 64;
    // Why the server's answers refuse the connection (for the trace).
    QByteArray refusal() const { return m_refusal; }

    // The settings the server must confirm: command and value.
    static QList<QPair<quint8, QByteArray>> lineCommands(const LineSettings &settings);

private:
    QByteArray handle(const Command &command);
    void refuse(const QByteArray &why);

    LineSettings m_settings;
    Decoder m_decoder;
    State m_state = State::Negotiating;
    bool m_accepted = false;
    bool m_sendBinary = false; // until the server says DO BINARY
    QList<quint8> m_unconfirmed;
    QByteArray m_refusal;
    int m_negotiations = 0;
};

} // namespace comm::telnet
