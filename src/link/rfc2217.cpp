/*
 * Builds the Telnet bytes sent to a device server and takes apart what it returns. Decoder keeps
 * its state between feeds, so a command split across two reads is still found whole. ComPortClient
 * passes each decoded command to handle, which answers offers, sends the line settings once the
 * server takes COM port control, and ticks off each setting the server echoes back. The state goes
 * from Negotiating to Ready when all four settings are confirmed, or to Refused, which it never
 * leaves.
 */
#include "link/rfc2217.h"

namespace comm::telnet {

namespace {
QByteArray bytes(std::initializer_list<quint8> values)
{
    QByteArray out;
    for (quint8 v : values)
        out += char(v);
    return out;
}
} // namespace

QByteArray escape(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        // A data byte equal to IAC is sent twice, so the far end reads it as data rather than the
        // start of a command.
        if (quint8(c) == kIac)
            out += c;
    }
    return out;
}

QByteArray negotiation(quint8 verb, quint8 option)
{
    return bytes({kIac, verb, option});
}

QByteArray subnegotiation(quint8 option, QByteArrayView payload)
{
    // Only the payload is escaped; the framing IAC bytes stay single so they are read as commands.
    return bytes({kIac, kSb, option}) + escape(payload) + bytes({kIac, kSe});
}

Decoder::Result Decoder::feed(QByteArrayView bytes)
{
    Result result;
    for (char c : bytes) {
        const quint8 b = quint8(c);
        switch (m_state) {
        case State::AfterCr:
            m_state = State::Data;
            // After a CR in line mode a NUL is dropped; any other byte falls through and is
            // handled as ordinary data.
            if (b == 0)
                break; // CR NUL stands for a lone CR
            [[fallthrough]];
        case State::Data:
            if (b == kIac) {
                m_state = State::Iac;
            } else {
                result.data += c;
                // Only outside binary mode does a CR wait for its NUL; in binary mode a CR
                // followed by 0 keeps both bytes.
                if (b == '\r' && !m_binary)
                    m_state = State::AfterCr;
            }
            break;
        case State::Iac:
            if (b == kIac) {
                result.data += c;
                m_state = State::Data;
            } else if (b >= kWill && b <= kDont) {
                m_verb = b;
                m_state = State::Option;
            } else if (b == kSb) {
                m_state = State::SubOption;
            } else {
                m_state = State::Data; // NOP, GA, a stray SE and the like carry nothing here
            }
            break;
        case State::Option:
            result.commands.append({m_verb, b, {}});
            m_state = State::Data;
            break;
        case State::SubOption:
            m_sub = {kSb, b, {}};
            m_state = State::SubData;
            break;
        case State::SubData:
            if (b == kIac)
                m_state = State::SubIac;
            else if (m_sub.payload.size() < kSubnegotiationLimit)
                m_sub.payload += c;
            break;
        case State::SubIac:
            if (b == kIac) {
                if (m_sub.payload.size() < kSubnegotiationLimit)
                    m_sub.payload += c;
                m_state = State::SubData;
            } else {
                // SE ends it; anything else is a broken subnegotiation, ended all the same.
                result.commands.append(m_sub);
                m_sub = {};
                m_state = State::Data;
            }
            break;
        }
    }
    return result;
}

namespace {

QByteArray bigEndian(quint32 value)
{
    // The baud goes as four bytes, most significant first: 9600 gives 00 00 25 80.
    return bytes({quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value)});
}

quint8 parityCode(char parity)
{
    switch (parity) {
    case 'o': return 2;
    case 'e': return 3;
    case 'm': return 4;
    case 's': return 5;
    // 'n' and any character not listed give 1, no parity.
    default: return 1;
    }
}

} // namespace

QList<QPair<quint8, QByteArray>> ComPortClient::lineCommands(const LineSettings &settings)
{
    return {{kSetBaudRate, bigEndian(quint32(settings.baud))},
            {kSetDataSize, QByteArray(1, char(settings.dataBits))},
            {kSetParity, QByteArray(1, char(parityCode(settings.parity)))},
            {kSetStopSize, QByteArray(1, char(settings.stopBits))}};
}

ComPortClient::ComPortClient(LineSettings settings) : m_settings(settings)
{
    // Only the four settings must be confirmed before Ready; the flow-control command sent with
    // them is not awaited.
    for (const auto &command : lineCommands(m_settings))
        m_unconfirmed.append(command.first);
}

QByteArray ComPortClient::opening()
{
    return negotiation(kWill, kBinary) + negotiation(kDo, kBinary) + negotiation(kWill, kComPortOption);
}

ComPortClient::Received ComPortClient::receive(QByteArrayView bytes)
{
    const Decoder::Result decoded = m_decoder.feed(bytes);
    Received received{decoded.data, {}};
    for (const Command &command : decoded.commands)
        received.reply += handle(command);
    return received;
}

void ComPortClient::refuse(const QByteArray &why)
{
    // Only the first reason is kept; later refusals leave it as it was.
    if (m_state != State::Refused)
        m_refusal = why;
    m_state = State::Refused;
}

QByteArray ComPortClient::handle(const Command &command)
{
    // Subnegotiations are not counted. From the 65th negotiation on nothing is answered, and the
    // connection is refused only while still negotiating, so a Ready one stays Ready.
    if (command.verb != kSb && ++m_negotiations > kNegotiationLimit) {
        if (m_state == State::Negotiating)
            refuse("the device server keeps negotiating");
        return {}; // no more answers: a flood gets none
    }
    switch (command.verb) {
    case kDo:
        if (command.option == kBinary) {
            m_sendBinary = true;
            return {};
        }
        if (command.option == kComPortOption) {
            // A repeated DO COM-PORT gets no answer, so the settings go out once.
            if (m_accepted)
                return {};
            m_accepted = true;
            QByteArray settings;
            for (const auto &[code, value] : lineCommands(m_settings))
                settings += subnegotiation(kComPortOption, QByteArray(1, char(code)) + value);
            // No flow control at the far end: the controller's line has none.
            return settings + subnegotiation(kComPortOption, bytes({kSetControl, 1}));
        }
        // Any other option asked of this side is declined with WONT; offers of other options get
        // DONT below.
        return negotiation(kWont, command.option);
    case kDont:
        if (command.option == kBinary)
            m_sendBinary = false;
        else if (command.option == kComPortOption)
            refuse("the device server refuses COM port control");
        return {};
    case kWill:
        if (command.option == kBinary) {
            m_decoder.setBinary(true);
            return {};
        }
        return negotiation(kDont, command.option);
    case kWont:
        if (command.option == kBinary)
            m_decoder.setBinary(false);
        return {};
    case kSb: {
        if (command.option != kComPortOption || command.payload.isEmpty())
            return {};
        // Replies carry the command number plus 100: 101 gives 1, the baud. A byte under 100 wraps
        // to a value no setting has, so it matches nothing.
        const quint8 code = quint8(command.payload[0]) - kServerReply;
        const QByteArray value = command.payload.mid(1);
        for (const auto &[asked, wanted] : lineCommands(m_settings)) {
            // Only the first reply to each setting counts; later replies for a confirmed code are
            // skipped.
            if (asked != code || !m_unconfirmed.contains(code))
                continue;
            if (value != wanted)
                refuse("the device server set " + QByteArray::number(code) + " to " + value.toHex(' ') +
                       ", not " + wanted.toHex(' '));
            m_unconfirmed.removeAll(code);
        }
        if (m_unconfirmed.isEmpty() && m_state == State::Negotiating)
            m_state = State::Ready;
        return {};
    }
    }
    return {};
}

QByteArray ComPortClient::send(QByteArrayView data) const
{
    QByteArray out = escape(data);
    // Until the server says DO BINARY, each CR goes out as CR NUL, the Telnet form of a bare CR.
    if (!m_sendBinary)
        out.replace("\r", QByteArray("\r\0", 2));
    return out;
}

} // namespace comm::telnet
