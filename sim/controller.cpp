/*
 * Answers one complete command: handshakes and session ends directly, reads with a reply built
 * from the memory, writes by slicing the command at fixed offsets into the memory's fields. A
 * stored write is acknowledged with stored set; a tenant record number past the last gets no reply
 * and changes nothing.
 */
#include "sim/controller.h"

namespace sim {

namespace {

// The record number of "MW"/"MR" commands and the offset of what follows "+".
std::pair<int, qsizetype> recordOf(const QByteArray &command)
{
    // The record number lies between the two-letter prefix and the '+': "MW12+..." gives record 12
    // and a value starting at offset 5.
    const qsizetype plus = command.indexOf('+');
    return {command.mid(2, plus - 2).toInt(), plus + 1};
}

}  // namespace

CommandKind kindOf(const QByteArray &command)
{
    if (command == "HI")
        return CommandKind::Handshake;
    if (command == "BY")
        return CommandKind::EndSession;
    // Read by the second byte alone, so the command must be at least two bytes long.
    return command[1] == 'W' ? CommandKind::Write : CommandKind::Read;
}

Answer Controller::handle(const QByteArray &command)
{
    const CommandKind kind = kindOf(command);
    Memory &m = m_memory;
    switch (kind) {
    case CommandKind::Handshake:
        return {kind, kAcknowledge};
    case CommandKind::EndSession:
        return {kind, std::nullopt};
    case CommandKind::Read:
        if (command == "SR1")
            return {kind, settingsBlock1Reply(m)};
        if (command == "SR2")
            return {kind, settingsBlock2Reply(m)};
        if (command == "ER")
            return {kind, specialCodesReply(m)};
        // Only the upper bound is checked here.
        if (const int record = recordOf(command).first; record < kTenantRecords)
            return {kind, tenantReply(m, record)};
        return {kind, std::nullopt};
    case CommandKind::Write:
        break;
    }

    if (command.startsWith("SW1")) {
        // Facility code i starts at offset 3 + i times its width; mid past the end gives an empty
        // field.
        for (int i = 0; i < kFacilityCodes; ++i)
            m.facilityCodes[i] = command.mid(3 + i * kFacilityCodeWidth, kFacilityCodeWidth);
    } else if (command.startsWith("SW2")) {
        for (int i = 0; i < kEntryPoints; ++i)
            m.relayTimes[i] = command.mid(3 + i * 2, 2);
        // The fields after the relay times lie at fixed offsets 11, 13, 15, 18 and 24.
        m.relayCode = command.mid(11, 2);
        m.maxCallTime = command.mid(13, 2);
        m.pbxNumber = command.mid(15, 3);
        m.securityCode = command.mid(18, kCodeWidth);
        m.switches = command.mid(24, 3);
    } else if (command.startsWith("EW")) {
        for (int i = 0; i < kSpecialCodes; ++i)
            m.specialCodes[i] = command.mid(2 + i * kCodeWidth, kCodeWidth);
    } else {
        const auto [record, at] = recordOf(command);
        if (record >= kTenantRecords)
            return {kind, std::nullopt};
        // The first kCodeWidth bytes after '+' are the code; the rest is the record's other field.
        m.tenants[record] = {command.mid(at, kCodeWidth), command.mid(at + kCodeWidth)};
    }
    return {kind, kAcknowledge, true};
}

}  // namespace sim
