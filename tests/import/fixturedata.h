#pragma once
// What the committed Access fixtures hold, written once: the generator writes
// it and the tests check every value, null and row order against it.
#include "jetwriter.h"

namespace fixtures {

// Main with its hint row and three buildings: Oak Court with 250 tenants, a
// deleted building with quotes and an apostrophe in its name whose special
// codes table is missing, and one named in Greek, Cyrillic and Chinese; then a
// tenant table and a special codes table that no Main row names any more.
QList<jettest::Table> buildings();

// The summary the import of buildings() gives.
QString buildingsSummary();

// Committed fixtures: file name -> writer options.
struct Fixture {
    QString file;
    jettest::Options options;
};
QList<Fixture> committed();

QString fixturePath(const QString &file); // in the source tree

} // namespace fixtures
