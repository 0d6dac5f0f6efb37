// Writes the committed Access fixtures from fixturedata.cpp:
//   make_import_fixtures tests/import/fixtures
#include "fixturedata.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Writes each committed fixture into the folder given as argv[1], or FIXTURE_DIR by default,
// creating the folder first. The first file that cannot be written ends the run with status 1.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FIXTURE_DIR);
    QDir().mkpath(folder);
    for (const fixtures::Fixture &f : fixtures::committed()) {
        if (!jettest::writeJet4File(QDir(folder).filePath(f.file), fixtures::buildings(), f.options)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.file));
            return 1;
        }
    }
    return 0;
}
