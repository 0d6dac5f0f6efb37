#pragma once
#include <QString>

#include <optional>

namespace comm {

// The device comm port N stands for: the environment variable TARVIX_COMM<N>
// when set (a USB adapter, a simulator's pseudo-terminal), otherwise COM<N> on
// Windows and /dev/ttyS<N-1> elsewhere.
QString deviceForCommPort(int port);

struct LineSettings {
    qint32 baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;
};

// "9600,n,8,1": baud, parity (n, e, o, m, s), data bits (5 to 8), stop bits (1 or 2).
std::optional<LineSettings> parseLineSettings(const QString &text);

inline const QString kLineSettings = QStringLiteral("9600,n,8,1");

} // namespace comm
