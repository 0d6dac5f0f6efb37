#include "tenants/tenantrecords.h"

namespace tenants {

namespace {

constexpr int kCodeWidth = 6;
constexpr qsizetype kCodeColumn = 35;  // columns 36-41, counted from 0
constexpr qsizetype kPhoneColumn = 41; // the phone stands after the code's two blanks

QString encodeCode(const QString &listLine)
{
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
    QString phone = listLine.mid(kPhoneColumn).trimmed();
    phone.remove(QLatin1Char('-'));
    phone.replace(QLatin1Char('0'), QLatin1Char(':'));
    // Never longer than the field, so the controller can frame the next record.
    return phone.leftJustified(phoneFieldWidth(record), QLatin1Char('0'), true);
}

} // namespace

int phoneFieldWidth(int record) { return record < 2 ? 32 : 16; }

int tenantReplyLength(int record) { return kCodeWidth + phoneFieldWidth(record) + 1; }

QString tenantWriteMessage(int record, const QString &listLine)
{
    return QStringLiteral("MW") + QString::number(record) + QLatin1Char('+') + encodeCode(listLine) +
           encodePhone(record, listLine);
}

QString tenantReadRequest(int record) { return QStringLiteral("MR") + QString::number(record) + QLatin1Char('+'); }

QString lineOfTenantReply(const QString &location, int record, const QString &reply)
{
    const QString full = reply.leftJustified(tenantReplyLength(record), QLatin1Char('0'));
    QString code = full.left(kCodeWidth);
    code.replace(QLatin1Char('0'), QLatin1Char(' '));
    if (code.endsWith(QLatin1String("  ")))
        code = QStringLiteral("  ") + code.left(4);
    else if (code.endsWith(QLatin1Char(' ')))
        code = QLatin1Char(' ') + code.left(5);
    code.replace(QLatin1Char('A'), QLatin1Char('0'));

    QString phone = full.mid(kCodeWidth, phoneFieldWidth(record));
    phone.replace(QLatin1Char('0'), QLatin1Char(' '));
    phone.replace(QLatin1Char('A'), QLatin1Char('0'));
    return location.leftJustified(4) + QString(31, QLatin1Char(' ')) + code + QStringLiteral("  ") + phone;
}

} // namespace tenants
