/*
 * Converts list lines to and from the controller's tenant records. A write is "MW", the record
 * number, '+', a six-character code and a phone padded to its record's field, with the digit 0
 * sent as ':' and '0' used as padding. A read reply is padded, decoded with '0' as a blank and 'A'
 * as the digit 0, and laid back into the list columns. recordWriteProblem checks a line before it
 * is encoded, because the encoders cut fields to width without saying so.
 */
#include "tenants/tenantrecords.h"
#include "link/exchange.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrules.h"

#include <algorithm>

namespace tenants {

namespace {

constexpr int kCodeWidth = 6;
constexpr qsizetype kCodeColumn = 35;  // columns 36-41, counted from 0
constexpr qsizetype kPhoneColumn = 41; // the phone stands after the code's two blanks

QString encodeCode(const QString &listLine)
{
    // Example: the list code "    1011" gives "  1011", then "  1:11", trimmed "1:11", padded
    // "1:1100"; a blank code, or one starting with '-', becomes all padding.
    QString code = listLine.mid(kCodeColumn, kCodeWidth);
    code.replace(QLatin1Char('0'), QLatin1Char(':'));
    code = code.trimmed();
    if (code.isEmpty() || code.startsWith(QLatin1Char('-')))
        return QStringLiteral("000000");
    // Left-aligned, unused positions at the end.
    return code.leftJustified(kCodeWidth, QLatin1Char('0'), true);
}

QString encodePhone(int record, const QString &listLine)
{
    // Example for record 2: "555-1234" becomes "5551234", padded with '0' to 16 characters.
    QString phone = listLine.mid(kPhoneColumn).trimmed();
    phone.remove(QLatin1Char('-'));
    phone.replace(QLatin1Char('0'), QLatin1Char(':'));
    // Never longer than the field, so the controller can frame the next record.
    return phone.leftJustified(phoneFieldWidth(record), QLatin1Char('0'), true);
}

} // namespace

// Records 0 and 1 hold 32 phone characters; every other record holds 16.
int phoneFieldWidth(int record) { return record < 2 ? 32 : 16; }

// Example: record 0 replies with 39 characters, record 2 with 23.
int tenantReplyLength(int record) { return kCodeWidth + phoneFieldWidth(record) + 1; }

QString tenantWriteMessage(int record, const QString &listLine)
{
    return QStringLiteral("MW") + QString::number(record) + QLatin1Char('+') + encodeCode(listLine) +
           encodePhone(record, listLine);
}

std::optional<QString> recordWriteProblem(int record, const QString &listLine)
{
    const QString name = listLine.mid(4, 22).trimmed();
    const QString who = QStringLiteral("Tenant %1%2").arg(locationOfLine(listLine).trimmed(),
                                                          name.isEmpty() ? QString() : " (" + name + ")");
    // The code's two blanks stand where the layout puts them unless a field before ran over.
    if (listLine.size() < kPhoneColumn + 2 || listLine.mid(kPhoneColumn, 2) != QLatin1String("  ") ||
        listLine.mid(kCodeColumn - 2, 2) != QLatin1String("  "))
        return who + QStringLiteral(": the name or unit is longer than its place, so the code and phone "
                                    "would not go out as they are");
    const QString code = listLine.mid(kCodeColumn, kCodeWidth).trimmed();
    // "*" and "#" too: a code read back from a controller programmed at its keypad goes back as it came.
    const bool noCode = std::all_of(code.begin(), code.end(), [](QChar c) { return c == QLatin1Char('-'); });
    // 'A' is refused explicitly; a line read back never holds one, as lineOfTenantReply turns 'A'
    // into 0.
    if (!noCode && std::any_of(code.begin(), code.end(), [](QChar c) { return !comm::kKeypadChars.contains(c) || c == QLatin1Char('A'); }))
        return who + QStringLiteral(": the access code \"%1\" holds more than keypad digits").arg(code);
    QString phone = listLine.mid(kPhoneColumn + 2).trimmed();
    if (phone == kNoPhone)
        return std::nullopt;
    phone.remove(QLatin1Char('-'));
    // Blanks pass; every other character is checked against the characters before it, once the
    // dashes are removed.
    for (qsizetype i = 0; i < phone.size(); ++i)
        if (!phoneKeyAllowed(phone[i], phone.left(i)) && phone[i] != QLatin1Char(' '))
            return who + QStringLiteral(": the phone number holds \"%1\", which a phone cannot").arg(phone[i]);
    // Example: 20 digits in record 2 exceed its 16 and are reported as record 3.
    if (phone.size() > phoneFieldWidth(record))
        return who + QStringLiteral(": the phone number is %1 characters, more than the %2 of record %3")
                         .arg(phone.size())
                         .arg(phoneFieldWidth(record))
                         .arg(record + 1);
    return std::nullopt;
}

bool tenantReplyUnderstood(int record, const QString &reply)
{
    return comm::replyUnderstood(reply, tenantReplyLength(record),
                                 {{0, kCodeWidth, comm::kKeypadChars},
                                  {kCodeWidth, phoneFieldWidth(record), comm::kDialChars}});
}

QString tenantReadRequest(int record) { return QStringLiteral("MR") + QString::number(record) + QLatin1Char('+'); }

QString lineOfTenantReply(const QString &location, int record, const QString &reply)
{
    // Short replies are padded with '0', which the decoding below turns into blanks.
    const QString full = reply.leftJustified(tenantReplyLength(record), QLatin1Char('0'));
    QString code = full.left(kCodeWidth);
    code.replace(QLatin1Char('0'), QLatin1Char(' '));
    // Moves up to two trailing blanks to the front: "1A11  " becomes "  1A11", then "  1011".
    if (code.endsWith(QLatin1String("  ")))
        code = QStringLiteral("  ") + code.left(4);
    else if (code.endsWith(QLatin1Char(' ')))
        code = QLatin1Char(' ') + code.left(5);
    code.replace(QLatin1Char('A'), QLatin1Char('0'));

    QString phone = full.mid(kCodeWidth, phoneFieldWidth(record));
    phone.replace(QLatin1Char('0'), QLatin1Char(' '));
    phone.replace(QLatin1Char('A'), QLatin1Char('0'));
    // 4 + 31 columns put the code at 35-40, counted from 0, the last six places of the
    // right-aligned code column, with the phone after two blanks, as in TenantListLine; the name
    // and unit come back blank.
    return location.leftJustified(4) + QString(31, QLatin1Char(' ')) + code + QStringLiteral("  ") + phone;
}

} // namespace tenants
