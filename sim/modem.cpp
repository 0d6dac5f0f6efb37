/*
 * Runs a Hayes command interpreter over incoming bytes. Each call returns one Output saying what
 * goes back to the line, what passes to the controller, and whether a dial started or was aborted.
 * feed collects command lines and hands each AT line to execute. A dial leaves the modem in
 * Dialing until finishDial, and dropCarrier and reset return it to command mode.
 */
#include "sim/modem.h"

namespace sim {

HayesModem::Output HayesModem::feed(QByteArrayView bytes)
{
    Output out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Once online, everything from here on goes to the controller untouched, even bytes that
        // look like commands.
        if (m_mode == Mode::Online) {
            out.toController += bytes.sliced(i).toByteArray();
            break;
        }
        if (m_mode == Mode::Dialing) {
            // Any character aborts a dial in progress; the character itself is consumed.
            m_mode = Mode::Command;
            out.dialAborted = true;
            out.toLine += resultCode("NO CARRIER");
            continue;
        }
        // Echo comes before handling, so the CR that ends "ATE0" is still echoed.
        if (m_echo)
            out.toLine += c;
        if (c == '\r') {
            const QByteArray line = m_line.trimmed();
            const bool overflow = m_overflow;
            m_line.clear();
            m_overflow = false;
            // Overflow is answered at the CR, not when it happens. Only lines starting with "AT",
            // in either case, reach execute, with the rest upper-cased.
            if (overflow)
                out.toLine += resultCode("ERROR");
            else if (line.size() >= 2 && line.first(2).toUpper() == "AT")
                out.toLine += execute(line.mid(2).toUpper(), out);
            // A line that does not start with "AT" is not a command: no answer.
        } else if (c != '\n') {
            if (m_line.size() < kMaxLine)
                m_line += c;
            else
                m_overflow = true;
        }
    }
    return out;
}

QByteArray HayesModem::execute(const QByteArray &command, Output &out)
{
    if (command.isEmpty())
        return resultCode("OK");
    if (command == "Z") {
        m_echo = true;
        return resultCode("OK");
    }
    // A bare "E" counts as E0 and turns echo off.
    if (command == "E0" || command == "E1" || command == "E") {
        m_echo = command == "E1";
        return resultCode("OK");
    }
    if (command == "H" || command == "H0")
        return resultCode("OK");
    if (command.startsWith('D')) {
        QByteArray number = command.mid(1);
        if (number.startsWith('T') || number.startsWith('P'))
            number.remove(0, 1);
        // A leading T or P is dropped from the stored number. No result code is returned now; the
        // result comes later from finishDial.
        m_lastDialed = number;
        m_mode = Mode::Dialing;
        out.dialStarted = true;
        return {};
    }
    return resultCode("ERROR");
}

QByteArray HayesModem::finishDial(const QByteArray &result)
{
    if (m_mode != Mode::Dialing)
        return {};
    // Any result starting with CONNECT goes online; BUSY, NO CARRIER and the others return to
    // command mode.
    m_mode = result.startsWith("CONNECT") ? Mode::Online : Mode::Command;
    return resultCode(result);
}

QByteArray HayesModem::dropCarrier()
{
    if (m_mode != Mode::Online)
        return {};
    m_mode = Mode::Command;
    return resultCode("NO CARRIER");
}

void HayesModem::reset()
{
    m_mode = Mode::Command;
    m_echo = true;
    m_overflow = false;
    m_line.clear();
}

}  // namespace sim
