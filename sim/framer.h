#pragma once
// Cuts the controller's input into commands. Commands carry no terminator, so
// each is recognised by its header and its fixed length:
//   "HI" "BY" "SR1" "SR2" "ER"                    header only
//   "SW1" + 48, "SW2" + 24, "EW" + 36             header and payload
//   "MW" 1-3 digits "+" + 6 + 32 (records 0, 1) or 16
//   "MR" 1-3 digits "+"
// A byte that cannot continue a command is dropped, one at a time from the
// front, so the framer finds the next header inside any garbage. It never
// holds more than the longest command, whatever it is fed.
#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace sim {

class CommandFramer {
public:
    // The longest command: "SW1" + 16 facility codes of 3.
    static constexpr int kMaxCommand = 51;

    std::vector<QByteArray> feed(QByteArrayView bytes);
    // Forgets a partial command (the line went quiet in the middle of one).
    void reset() { m_buffer.clear(); }
    int pending() const { return int(m_buffer.size()); }
    qint64 droppedBytes() const { return m_dropped; }

    enum class Match { Invalid, Incomplete, Complete };
    // Whether the bytes are a command, the start of one, or neither.
    static Match match(QByteArrayView bytes);

private:
    QByteArray m_buffer;
    qint64 m_dropped = 0;
};

}  // namespace sim
