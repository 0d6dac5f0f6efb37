#pragma once
// A Hayes modem in front of the controller, reduced to what the program uses:
// command mode with echo (on until "ATE0"), verbose result codes framed by
// CR LF, dialing, hanging up, and the online mode in which every byte goes
// through to the controller. It has no clock: the simulator times the dial
// and calls finishDial.
#include <QByteArray>
#include <QByteArrayView>

namespace sim {

class HayesModem {
public:
    enum class Mode { Command, Dialing, Online };

    struct Output {
        QByteArray toLine;        // echo and result codes, in order
        QByteArray toController;  // bytes received while online
        bool dialStarted = false; // start the dial delay, then call finishDial
        bool dialAborted = false; // a key pressed while dialing ended the call
    };

    // Command lines longer than this are refused with "ERROR" at their CR,
    // so noise without a CR cannot grow the line buffer.
    static constexpr int kMaxLine = 64;

    Output feed(QByteArrayView bytes);
    // The result of the dial; goes online when it is a CONNECT.
    QByteArray finishDial(const QByteArray &resultCode);
    // The controller hung up (end of session): back to command mode.
    QByteArray dropCarrier();
    // The terminal was closed (DTR dropped): hang up and reset, echo on again.
    void reset();

    Mode mode() const { return m_mode; }
    bool echo() const { return m_echo; }
    QByteArray lastDialed() const { return m_lastDialed; }

    static QByteArray resultCode(QByteArrayView text) { return "\r\n" + text.toByteArray() + "\r\n"; }

private:
    QByteArray execute(const QByteArray &line, Output &out);

    Mode m_mode = Mode::Command;
    bool m_echo = true;
    bool m_overflow = false;
    QByteArray m_line;
    QByteArray m_lastDialed;
};

}  // namespace sim
