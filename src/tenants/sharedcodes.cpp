/*
 * Finds list lines whose entry codes coincide and words them for the tenant screens. Every
 * function reads a line's code column through codeOfLine, which turns both the no-code placeholder
 * and all-dash text into an empty code, so lines without a code never share one.
 */
#include "tenants/sharedcodes.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrules.h"

#include <QHash>

namespace tenants {

namespace {
// The columns of TenantListLine.
constexpr int kNameStart = 4;
constexpr int kNameWidth = 22;
constexpr int kCodeStart = 33;
constexpr int kCodeWidth = 8;
} // namespace

QString codeOfLine(const QString &line)
{
    const QString code = line.mid(kCodeStart, kCodeWidth).trimmed();
    return code == kNoCode || code.count(QLatin1Char('-')) == code.size() ? QString() : code;
}

QList<int> linesSharingCode(const QStringList &lines)
{
    // Two passes: the first counts each code's holders, and the second keeps the indices whose
    // code has more than one; an empty code is never counted, so its lookup gives 0.
    QHash<QString, int> holders;
    for (const QString &line : lines)
        if (const QString code = codeOfLine(line); !code.isEmpty())
            ++holders[code];
    QList<int> sharing;
    for (int i = 0; i < lines.size(); ++i)
        if (holders.value(codeOfLine(lines[i])) > 1)
            sharing << i;
    return sharing;
}

namespace {
QString holder(const QString &line)
{
    return QStringLiteral("%1 (location %2)")
        .arg(line.mid(kNameStart, kNameWidth).trimmed(), locationOfLine(line).trimmed());
}
} // namespace

QStringList sharedCodeGroups(const QStringList &lines)
{
    QStringList codes;
    QHash<QString, QStringList> holders;
    for (const int i : linesSharingCode(lines)) {
        const QString code = codeOfLine(lines[i]);
        // codes keeps the order of first holders, which a QHash alone would not.
        if (!holders.contains(code))
            codes << code;
        holders[code] << holder(lines[i]);
    }
    QStringList groups;
    for (const QString &code : codes)
        groups << QStringLiteral("Entry Code %1: %2").arg(code, holders[code].join(QStringLiteral(", ")));
    return groups;
}

std::optional<QString> sharedCodeWarning(const QStringList &lines, int applied)
{
    // An index outside lines reads as an empty line, which has no code, so it gives no warning.
    const QString code = codeOfLine(lines.value(applied));
    if (code.isEmpty())
        return std::nullopt;
    QStringList others;
    for (int i = 0; i < lines.size(); ++i)
        if (i != applied && codeOfLine(lines[i]) == code)
            others << holder(lines[i]);
    if (others.isEmpty())
        return std::nullopt;
    return QStringLiteral("Entry Code %1 is also the code of %2. The Tarvix cannot tell these tenants apart.")
        .arg(code, others.join(QStringLiteral(", ")));
}

} // namespace tenants
