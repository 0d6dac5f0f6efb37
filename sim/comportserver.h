#pragma once
// The device server's side of RFC 2217 (Telnet COM port control), as a box on
// the controller's serial port answers it: agrees to COM port control and to
// binary transmission, confirms every port setting the client asks for, and
// refuses every other option. It stands for another maker's box, so it keeps
// its own reading of the protocol rather than borrowing the program's.
#include <QByteArray>
#include <QByteArrayView>

namespace sim {

// The serial port settings a client asked for; 0 where it asked for none.
struct PortSettings {
    quint32 baud = 0;
    int dataSize = 0;
    int parity = 0;   // 1 none, 2 odd, 3 even, 4 mark, 5 space
    int stopSize = 0; // 1, 2, or 3 for 1.5
    int control = 0;  // 1 no flow control, 2 XON/XOFF, 3 hardware, ...
    bool operator==(const PortSettings &) const = default;
};

class ComPortServer {
public:
    struct FromClient {
        QByteArray toLine;   // the client's data for the serial line
        QByteArray toClient; // the server's answers
    };
    FromClient fromClient(QByteArrayView bytes);
    // The line's bytes as the connection carries them: every 255 doubled.
    static QByteArray toClient(QByteArrayView lineBytes);

    bool comPortAgreed() const { return m_agreed; }
    const PortSettings &settings() const { return m_settings; }

private:
    QByteArray answer(quint8 verb, quint8 option);
    QByteArray subcommand(const QByteArray &payload);

    enum class State { Data, Iac, Option, SubOption, SubData, SubIac, AfterCr };
    State m_state = State::Data;
    quint8 m_verb = 0;
    quint8 m_subOption = 0;
    QByteArray m_sub;
    bool m_agreed = false;
    bool m_clientBinary = false;
    PortSettings m_settings;
};

}  // namespace sim
