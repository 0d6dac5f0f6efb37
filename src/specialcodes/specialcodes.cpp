/*
 * Checks, encodes and decodes the six special codes, and builds the table that names each code's
 * widgets and caption. Write goes through checkCodes and then writeMessage, which runs encodeCode
 * over each code in entry order. A read reply goes through decodeReply, which cuts it into six
 * fields and runs decodeCode on each.
 */
#include "specialcodes/specialcodes.h"

namespace specialcodes {

namespace {
// Zero as the write message carries it, since a literal "0" there marks an unused position.
const QChar kWireZero = QLatin1Char(':');
const QChar kUnused = QLatin1Char('0');
// Zero as the reply carries it.
const QChar kReadZero = QLatin1Char('A');

// An empty text passes, so checkCodes skips empty codes before calling this.
bool allDigits(const QString &code)
{
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

const std::array<Entry, kCodeCount> &entries()
{
    static const std::array<Entry, kCodeCount> all{{
        {QStringLiteral("txtMaster"), QStringLiteral("lblMaster"), QStringLiteral("Master Entry Code")},
        {QStringLiteral("txtMaintenance1"), QStringLiteral("lblMaintenance1"), QStringLiteral("Maintenance Entry Code 1")},
        {QStringLiteral("txtMaintenance2"), QStringLiteral("lblMaintenance2"), QStringLiteral("Maintenance Entry Code 2")},
        {QStringLiteral("txtMaintenance3"), QStringLiteral("lblMaintenance3"), QStringLiteral("Maintenance Entry Code 3")},
        {QStringLiteral("txtMaintenance4"), QStringLiteral("lblMaintenance4"), QStringLiteral("Maintenance Entry Code 4")},
        {QStringLiteral("txtMaintenance5"), QStringLiteral("lblMaintenance5"), QStringLiteral("Maintenance Entry Code 5")},
    }};
    return all;
}

ui::FieldRule fieldRule(int entry)
{
    return ui::FieldRule::onlyKeys(ui::kDigits, kDigitMessage)
        .withLength(kCodeWidth, entry == 0 ? kMasterTooLong : kMaintenanceTooLong);
}

std::optional<Refusal> checkCodes(const Codes &codes)
{
    for (int entry = 0; entry < kCodeCount; ++entry) {
        const QString &code = codes[entry];
        if (code.isEmpty())
            continue;
        // Example: "123" at entry 2 is too short, so the check stops with the maintenance length
        // message and gives the focus to entry 2.
        if (code.size() < kShortestCode || code.size() > kCodeWidth || !allDigits(code))
            return Refusal{entry == 0 ? kMasterLength : kMaintenanceLength, entry};
    }
    return std::nullopt;
}

QString encodeCode(const QString &code)
{
    QString field = code;
    // Zeros are replaced before the filler is added, so filler and digit never mix: "1024" becomes
    // "1:24", then "1:2400".
    field.replace(QLatin1Char('0'), kWireZero);
    if (field.size() < kCodeWidth)
        field.append(QString(kCodeWidth - field.size(), kUnused));
    return field;
}

QString writeMessage(const Codes &codes)
{
    QString message = kWriteCommand;
    for (const QString &code : codes)
        message += encodeCode(code);
    return message;
}

QString decodeCode(const QString &field)
{
    // Filler first: only once every "0" is gone may "A" become the digit zero.
    QString code = field;
    // Example: "1A2400" loses its filler and becomes "1A24", then reads as "1024".
    code.remove(kUnused);
    code.replace(kReadZero, QLatin1Char('0'));
    return code;
}

Codes decodeReply(const QString &reply)
{
    Codes codes;
    // Entry n takes characters 6n to 6n+5, so the reply's 37th character falls outside every
    // field.
    for (int entry = 0; entry < kCodeCount; ++entry)
        codes[entry] = decodeCode(reply.mid(entry * kCodeWidth, kCodeWidth));
    return codes;
}

} // namespace specialcodes
