/*
 * Decides, for the bytes buffered so far, whether they form a whole command, the start of one, or
 * neither, and cuts incoming bytes into commands with that test. match dispatches on the two-byte
 * head. Commands with a header and a fixed payload go to fixed, and the memory record commands go
 * to record. feed appends one byte at a time and emits the buffer when it is Complete. When the
 * buffer is Invalid, feed drops its first byte and tests again.
 */
#include "sim/framer.h"

#include "sim/memory.h"

namespace sim {

namespace {

using Match = CommandFramer::Match;

// A header followed by a payload of fixed length.
Match fixed(QByteArrayView b, QByteArrayView header, int payload)
{
    // Only the overlap is compared, so "SW" tested against "SW1" still counts as the start of that
    // command.
    const qsizetype common = std::min(b.size(), header.size());
    if (b.first(common) != header.first(common))
        return Match::Invalid;
    const qsizetype whole = header.size() + payload;
    if (b.size() > whole)
        return Match::Invalid;
    return b.size() == whole ? Match::Complete : Match::Incomplete;
}

// "MW" / "MR", the record number's digits, "+", then the payload the
// record number asks for.
Match record(QByteArrayView b, bool write)
{
    // Digits start after the two-letter head. A fourth digit is refused at once, so the number
    // stays at most 999.
    qsizetype i = 2;
    int number = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        if (i - 2 == 3)
            return Match::Invalid;
        number = number * 10 + (b[i] - '0');
        ++i;
    }
    if (i == b.size())
        return Match::Incomplete;
    if (b[i] != '+' || i == 2)
        return Match::Invalid;
    // Example: a write of "MW12+" ends its digits at i=4, so it needs 5 + 6 + phoneWidth(12)=16,
    // which is 27 bytes. "MW1+" needs 4 + 6 + 32 = 42 bytes, and "MR7+" is complete at 4.
    const qsizetype whole = i + 1 + (write ? kCodeWidth + phoneWidth(number) : 0);
    if (b.size() > whole)
        return Match::Invalid;
    return b.size() == whole ? Match::Complete : Match::Incomplete;
}

}  // namespace

CommandFramer::Match CommandFramer::match(QByteArrayView b)
{
    // Below two bytes only the first letter can be judged, and it must begin one of the heads H,
    // B, S, E or M.
    if (b.size() < 2) {
        if (b.isEmpty())
            return Match::Incomplete;
        return QByteArrayView("HBSEM").contains(b[0]) ? Match::Incomplete : Match::Invalid;
    }
    const QByteArrayView head = b.first(2);
    if (head == "HI" || head == "BY")
        return b.size() == 2 ? Match::Complete : Match::Invalid;
    if (head == "ER")
        return b.size() == 2 ? Match::Complete : Match::Invalid;
    if (head == "EW")
        return fixed(b, "EW", kSpecialCodes * kCodeWidth);
    if (head == "SW" || head == "SR") {
        if (b.size() == 2)
            return Match::Incomplete;
        if (head == "SR")
            return (b[2] == '1' || b[2] == '2') && b.size() == 3 ? Match::Complete : Match::Invalid;
        if (b[2] == '1')
            return fixed(b, "SW1", kFacilityCodes * kFacilityCodeWidth);
        if (b[2] == '2')
            return fixed(b, "SW2", 24);
        return Match::Invalid;
    }
    if (head == "MW" || head == "MR")
        return record(b, head == "MW");
    return Match::Invalid;
}

std::vector<QByteArray> CommandFramer::feed(QByteArrayView bytes)
{
    std::vector<QByteArray> commands;
    for (char c : bytes) {
        m_buffer.append(c);
        for (;;) {
            // Each byte re-tests the whole buffer. On Invalid the front byte is dropped and the
            // rest is tested again, until the buffer is empty (Incomplete) or starts a command.
            // Example: "HX" fails, then "X" fails, then the empty buffer waits, and two bytes are
            // counted as dropped.
            const Match m = match(m_buffer);
            if (m == Match::Complete) {
                commands.push_back(m_buffer);
                m_buffer.clear();
                break;
            }
            if (m == Match::Incomplete)
                break;
            m_buffer.remove(0, 1);
            ++m_dropped;
        }
    }
    return commands;
}

}  // namespace sim
