/*
 * Carries a Telnet client's bytes to the serial line and answers its option negotiations, reading
 * one byte at a time through a state machine kept in m_state between calls, so a command split
 * across two reads is still recognised. Negotiations go to answer, which records whether COM port
 * control and binary mode were agreed. A finished COM port subnegotiation goes to subcommand,
 * which updates m_settings and builds the confirmation. toClient escapes the other direction.
 */
#include "sim/comportserver.h"

namespace sim {

namespace {

// WILL, WONT, DO and DONT are the consecutive values 251 to 254, which the range test in
// fromClient relies on.
constexpr quint8 IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr quint8 BINARY = 0, COM_PORT = 44;

// Three bytes: IAC, the verb and the option; command(DO, COM_PORT) gives 255 253 44.
QByteArray command(quint8 verb, quint8 option)
{
    QByteArray out;
    out += char(IAC);
    out += char(verb);
    out += char(option);
    return out;
}

}  // namespace

// A data byte of 255 is doubled so the client does not take it for the start of a command: bytes
// 41 FF 42 go out as 41 FF FF 42.
QByteArray ComPortServer::toClient(QByteArrayView lineBytes)
{
    QByteArray out;
    for (char c : lineBytes) {
        out += c;
        if (quint8(c) == IAC)
            out += c;
    }
    return out;
}

ComPortServer::FromClient ComPortServer::fromClient(QByteArrayView bytes)
{
    FromClient out;
    for (char c : bytes) {
        const quint8 b = quint8(c);
        switch (m_state) {
        // Outside binary mode a carriage return arrives as CR NUL, so a NUL right after CR is
        // dropped; any other byte falls through and is handled as data.
        case State::AfterCr:
            m_state = State::Data;
            if (b == 0)
                break;
            [[fallthrough]];
        case State::Data:
            if (b == IAC) {
                m_state = State::Iac;
                break;
            }
            out.toLine += c;
            // Once the client has agreed binary, a CR is an ordinary byte and the next byte is not
            // examined for a NUL.
            if (b == '\r' && !m_clientBinary)
                m_state = State::AfterCr;
            break;
        case State::Iac:
            // IAC IAC is an escaped data byte of 255, passed on once.
            if (b == IAC) {
                out.toLine += c;
                m_state = State::Data;
            } else if (b >= WILL && b <= DONT) {
                m_verb = b;
                m_state = State::Option;
            } else {
                // SB opens a subnegotiation; any other command byte is dropped with no effect.
                m_state = b == SB ? State::SubOption : State::Data;
            }
            break;
        case State::Option:
            // answer may return nothing, and then nothing is added.
            out.toClient += answer(m_verb, b);
            m_state = State::Data;
            break;
        case State::SubOption:
            // The byte after SB names the option; the payload is cleared so a previous
            // subnegotiation's bytes do not carry over.
            m_subOption = b;
            m_sub.clear();
            m_state = State::SubData;
            break;
        case State::SubData:
            if (b == IAC)
                m_state = State::SubIac;
            else
                m_sub += c;
            break;
        case State::SubIac:
            // IAC followed by any byte but IAC ends the subnegotiation; that byte is not checked
            // to be SE.
            if (b == IAC) {
                m_sub += c;
                m_state = State::SubData;
                break;
            }
            // Payloads for other options, or sent before COM port control was agreed, are dropped
            // unanswered.
            if (m_subOption == COM_PORT && m_agreed)
                out.toClient += subcommand(m_sub);
            m_state = State::Data;
            break;
        }
    }
    return out;
}

// A repeated WILL for an option already agreed gets no reply, so the two sides do not keep
// confirming each other. DO is agreed only for binary; WONT clears the flag silently; DONT gets
// nothing.
QByteArray ComPortServer::answer(quint8 verb, quint8 option)
{
    switch (verb) {
    case WILL:
        if (option == COM_PORT) {
            if (m_agreed)
                return {};
            m_agreed = true;
            return command(DO, option);
        }
        if (option == BINARY) {
            if (m_clientBinary)
                return {};
            m_clientBinary = true;
            return command(DO, option);
        }
        return command(DONT, option);
    case DO:
        return command(option == BINARY ? WILL : WONT, option);
    case WONT:
        if (option == BINARY)
            m_clientBinary = false;
        if (option == COM_PORT)
            m_agreed = false;
        return {};
    default:
        return {};
    }
}

QByteArray ComPortServer::subcommand(const QByteArray &payload)
{
    // The first payload byte is the subcommand code, the rest its value.
    if (payload.isEmpty())
        return {};
    const quint8 code = quint8(payload[0]);
    QByteArray value = payload.mid(1);
    // The first value byte, or 0 when the value is empty.
    auto number = [&] { return value.isEmpty() ? 0 : int(quint8(value[0])); };
    switch (code) {
    case 1:
        // The baud rate is four bytes, high byte first: 00 00 25 80 is 9600. A zero rate is a
        // query and leaves the setting as it was; either way the current rate is sent back. A
        // value of any other length is echoed as given.
        if (value.size() == 4) {
            const quint32 baud = quint32(quint8(value[0])) << 24 | quint32(quint8(value[1])) << 16 |
                                 quint32(quint8(value[2])) << 8 | quint8(value[3]);
            if (baud != 0)
                m_settings.baud = baud;
            value.clear();
            for (int shift : {24, 16, 8, 0})
                value += char(quint8(m_settings.baud >> shift));
        }
        break;
    case 2:
        // A zero asks for the current value without changing it; the reply holds what is stored, 0
        // if never set.
        if (number() != 0)
            m_settings.dataSize = number();
        value = QByteArray(1, char(m_settings.dataSize));
        break;
    case 3:
        if (number() != 0)
            m_settings.parity = number();
        value = QByteArray(1, char(m_settings.parity));
        break;
    case 4:
        if (number() != 0)
            m_settings.stopSize = number();
        value = QByteArray(1, char(m_settings.stopSize));
        break;
    case 5:
        // Only 1 to 3 are stored, but the value asked for is echoed unchanged.
        if (number() >= 1 && number() <= 3)
            m_settings.control = number();
        break;
    default:
        break;  // signatures, masks, purges: confirmed as asked
    }
    QByteArray reply = command(SB, COM_PORT);
    // The server's reply code is the client's code plus 100, so baud rate 1 is answered as 101.
    reply += char(code + 100);
    reply += toClient(value);
    reply += char(IAC);
    reply += char(SE);
    return reply;
}

}  // namespace sim
