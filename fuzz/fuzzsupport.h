#pragma once
// What every fuzz target shares: the bytes as the program would receive them,
// and a check that stops the run (a crash libFuzzer records) when an
// invariant of the code under test does not hold.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Bytes from the line or a file become text one character per byte, as the
// serial link and the readers of setup.txt see them.
inline QString latin1(const uint8_t *data, size_t size)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
