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

bool isSslMode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),   QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

bool isLocalHost(const QString &host)
{
    static const QRegularExpression loopback(QStringLiteral("^127(\\.[0-9]{1,3}){3}$"));
    return host.startsWith(QLatin1Char('/')) || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           loopback.match(host).hasMatch();
}

QString serverSslMode(const ServerAddress &address, const QString &environment)
{
    if (!address.sslMode.isEmpty())
        return address.sslMode;
    // Only a mode the library knows: the value goes into the connect options.
    if (isSslMode(environment))
        return environment;
    return isLocalHost(address.host) ? QStringLiteral("prefer") : QStringLiteral("require");
}

QString serverConnectOptions(const ServerAddress &address, const QString &environment)
{
    // A password from PGPASSWORD or ~/.pgpass, and no wait past ten seconds.
    // A cut network shows no error of its own: unanswered data and probes end
    // the connection after ten seconds rather than the system's quarter hour.
    QString options = QStringLiteral("connect_timeout=10;application_name=tarvix;keepalives=1;keepalives_idle=5;"
                                     "keepalives_interval=2;keepalives_count=3;tcp_user_timeout=10000;sslmode=") +
                      serverSslMode(address, environment);
    if (!address.sslRootCert.isEmpty()) {
        QString file = address.sslRootCert;
        file.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
        options += QStringLiteral(";sslrootcert='") + file + QLatin1Char('\'');
    }
    return options;
}

std::optional<ServerAddress> parseServerAddress(const QString &text)
{
    // USER@HOST[:PORT]/DBNAME, no password: every part is plain. The query
    // may name how TLS is used, and nothing else.
    static const QRegularExpression shape(
        QStringLiteral("^postgresql://([^@/:?#]+)@([^@/:?#]+)(?::([0-9]{1,5}))?/([^@/?#]+)(?:\\?([^#]*))?$"),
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
    if (match.hasCaptured(5)) {
        for (const QString &pair : match.captured(5).split(QLatin1Char('&'))) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(equals);
            const std::optional<QString> value = equals > 0 ? decoded(pair.mid(equals + 1)) : std::nullopt;
            // The options are joined by ";" for the driver, so no value may hold one.
            if (!value || value->contains(QLatin1Char(';')))
                return std::nullopt;
            if (key == QLatin1String("sslmode") && address.sslMode.isEmpty() && isSslMode(*value))
                address.sslMode = *value;
            else if (key == QLatin1String("sslrootcert") && address.sslRootCert.isEmpty())
                address.sslRootCert = *value;
            else
                return std::nullopt;
        }
    }
    return address;
}

QString serverAddressText(const ServerAddress &address)
{
    const auto part = [](const QString &text) { return QString::fromUtf8(QUrl::toPercentEncoding(text)); };
    // Joined, not filled in: a percent-encoded part would read as a placeholder.
    QString text = kScheme + part(address.user) + QLatin1Char('@') + part(address.host) + QLatin1Char(':') +
                   QString::number(address.port) + QLatin1Char('/') + part(address.database);
    QStringList query;
    if (!address.sslMode.isEmpty())
        query << QStringLiteral("sslmode=") + part(address.sslMode);
    if (!address.sslRootCert.isEmpty())
        query << QStringLiteral("sslrootcert=") + part(address.sslRootCert);
    if (!query.isEmpty())
        text += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return text;
}

} // namespace db
