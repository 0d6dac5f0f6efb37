#include "db/serveraddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace db {

namespace {

const QString kScheme = QStringLiteral("postgresql://");

// Percent-decoded; a part holding control characters is refused whole.
std::optional<QString> decoded(const QString &part)
{
    const QString text = QUrl::fromPercentEncoding(part.toUtf8());
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

bool isServerAddress(const QString &text) { return text.startsWith(kScheme, Qt::CaseInsensitive); }

std::optional<ServerAddress> parseServerAddress(const QString &text)
{
    // USER@HOST[:PORT]/DBNAME, no password, no query: every part is plain.
    static const QRegularExpression shape(
        QStringLiteral("^postgresql://([^@/:?#]+)@([^@/:?#]+)(?::([0-9]{1,5}))?/([^@/?#]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto user = decoded(match.captured(1));
    const auto host = decoded(match.captured(2));
    const auto database = decoded(match.captured(4));
    if (!user || !host || !database)
        return std::nullopt;
    ServerAddress address{*user, *host, 5432, *database};
    if (match.hasCaptured(3) && !match.captured(3).isEmpty()) {
        address.port = match.captured(3).toInt();
        if (address.port < 1 || address.port > 65535)
            return std::nullopt;
    }
    return address;
}

QString serverAddressText(const ServerAddress &address)
{
    const auto part = [](const QString &text) { return QString::fromUtf8(QUrl::toPercentEncoding(text)); };
    // Joined, not filled in: a percent-encoded part would read as a placeholder.
    return kScheme + part(address.user) + QLatin1Char('@') + part(address.host) + QLatin1Char(':') +
           QString::number(address.port) + QLatin1Char('/') + part(address.database);
}

} // namespace db
