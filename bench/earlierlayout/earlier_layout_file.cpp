// Writes a building database of the earlier layout: as the benchmarks' own,
// cut to the given number of buildings.
//   earlier_layout_file PATH BUILDINGS
#include "support/earlierlayout.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    bool number = false;
    const int buildings = argc == 3 ? QString(argv[2]).toInt(&number) : 0;
    if (!number || buildings < 1 || QFileInfo::exists(QString(argv[1]))) {
        std::fputs("usage: earlier_layout_file PATH BUILDINGS (PATH must not exist)\n", stderr);
        return 2;
    }
    bench::writeEarlierLayout(QString(argv[1]), buildings);
    return 0;
}
