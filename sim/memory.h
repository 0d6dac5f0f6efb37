#pragma once
// The controller's memory as the wire carries it. Every field holds the exact
// characters of its write message, at the message's width, so a test can
// compare what the controller received byte for byte and a read answers with
// the same characters, translated only where the read layout asks for it.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace sim {

inline constexpr int kFacilityCodes = 16;
inline constexpr int kFacilityCodeWidth = 3;
inline constexpr int kEntryPoints = 4;
inline constexpr int kSpecialCodes = 6;
inline constexpr int kCodeWidth = 6;
inline constexpr int kTenantRecords = 250;

// Records 0 and 1 keep long phone numbers (a PBX or calling-card sequence);
// the others keep 16 positions.
int phoneWidth(int record);

struct TenantRecord {
    QByteArray code;   // 6 positions
    QByteArray phone;  // phoneWidth(record) positions
    bool operator==(const TenantRecord &) const = default;
};

struct Memory {
    std::array<QByteArray, kFacilityCodes> facilityCodes;  // entry point 1 codes 1-4, then 2, 3, 4
    std::array<QByteArray, kEntryPoints> relayTimes;       // "00".."99"
    QByteArray relayCode;     // 2 positions, keypad encoding (":" is the digit zero, "0" unused)
    QByteArray maxCallTime;   // "00".."99"
    QByteArray pbxNumber;     // 3 positions, keypad encoding
    QByteArray securityCode;  // 6 characters as typed
    QByteArray switches;      // keyless, ring-thru, emergency dialing: "1" enabled
    std::array<QByteArray, kSpecialCodes> specialCodes;  // master, maintenance 1-5; keypad encoding
    std::vector<TenantRecord> tenants;                   // kTenantRecords, empty = all "0"

    // A controller fresh from the factory holds a new building's settings,
    // no special codes and empty tenant records.
    static Memory newController();
    bool operator==(const Memory &) const = default;
};

// Keypad fields travel back with "A" for the digit zero; "0" stays the unused mark.
QByteArray keypadForRead(QByteArray wire);
// The security code is written as typed, so its zeros are real "0" digits;
// the controller answers them as "A" like any other keypad digit.
QByteArray securityCodeForRead(QByteArray wire);

// The read replies, each ending in a carriage return.
QByteArray settingsBlock1Reply(const Memory &m);  // 49 characters
QByteArray settingsBlock2Reply(const Memory &m);  // 25
QByteArray specialCodesReply(const Memory &m);    // 37
QByteArray tenantReply(const Memory &m, int record);  // 39 or 23

// The --state file. toJson writes every field; fromJson starts from a new
// controller and takes each field present, refusing a value of the wrong
// width so that a hand-edited file cannot make replies of the wrong length.
QJsonObject toJson(const Memory &m);
std::optional<Memory> fromJson(const QJsonObject &json, QString *error);

}  // namespace sim
