#pragma once
// The controller behind the line: takes one framed command, applies it to the
// memory and builds the reply. It knows nothing of timing or faults; those
// belong to the simulator around it.
#include "sim/memory.h"

#include <QByteArray>

#include <optional>

namespace sim {

enum class CommandKind { Handshake, EndSession, Write, Read };

struct Answer {
    CommandKind kind;
    std::optional<QByteArray> reply;  // none: the controller stays quiet
    bool stored = false;              // a write changed the memory
};

inline const QByteArray kAcknowledge = QByteArrayLiteral("OK\r");

// The kind of a complete command as the framer cut it.
CommandKind kindOf(const QByteArray &command);

class Controller {
public:
    explicit Controller(Memory memory = Memory::newController()) : m_memory(std::move(memory)) {}

    // A record number past the last tenant record is a command the
    // controller cannot carry out: it is not stored and not answered.
    Answer handle(const QByteArray &command);

    Memory &memory() { return m_memory; }
    const Memory &memory() const { return m_memory; }

private:
    Memory m_memory;
};

}  // namespace sim
