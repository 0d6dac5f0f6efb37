/*
 * Maps comm port numbers to device names, reads the line settings text, and scales time-outs by a
 * factor tests may set. The factor is one global read by each call to scaled, so it is set before
 * any wait uses it.
 */
#include "link/portnaming.h"
#include "link/timeouts.h"

#include <QStringList>

namespace comm {

namespace {
double g_timeoutScale = 1.0;
}

void setTimeoutScaleForTests(double scale) { g_timeoutScale = scale; }

milliseconds scaled(milliseconds timeout)
{
    // The product is cut toward zero: 1500 ms at scale 0.01 gives 15 ms.
    return milliseconds(qint64(double(timeout.count()) * g_timeoutScale));
}

QString deviceForCommPort(int port)
{
    const QString configured = qEnvironmentVariable(qPrintable(QStringLiteral("TARVIX_COMM%1").arg(port)));
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // Comm ports count from 1 and ttyS devices from 0, so comm port 1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

std::optional<LineSettings> parseLineSettings(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings settings;
    bool baudOk = false, dataOk = false, stopOk = false;
    settings.baud = parts[0].trimmed().toInt(&baudOk);
    settings.dataBits = parts[2].trimmed().toInt(&dataOk);
    settings.stopBits = parts[3].trimmed().toInt(&stopOk);
    const QString parity = parts[1].trimmed().toLower();
    // Each part is trimmed and parity is case-insensitive: " 19200 , E , 7 , 2 " gives 19200, 'e',
    // 7 and 2.
    if (!baudOk || !dataOk || !stopOk || settings.baud <= 0 || parity.size() != 1 ||
        !QStringLiteral("neoms").contains(parity) || settings.dataBits < 5 || settings.dataBits > 8 ||
        (settings.stopBits != 1 && settings.stopBits != 2))
        return std::nullopt;
    settings.parity = char(parity[0].toLatin1());
    return settings;
}

} // namespace comm
