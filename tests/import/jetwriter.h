#pragma once
// A test-only writer of small Access 2000 (Jet 4) files: the catalog, one
// definition page per table (text columns only, no indexes) and data pages
// holding the rows in the order given. Just enough for libmdb to read them, so
// the importer can be tested on files made here rather than taken from anywhere.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace jettest {

struct Table {
    QString name;
    QStringList columns;
    // A null QVariant is a null column; an empty QString an empty text.
    QList<QVariantList> rows;
    // Column types by position; empty means all text (0x0a). Lets a test
    // make a table with a column that is not text.
    QList<int> types = {};
};

enum class Header { Jet4, Jet3, Ace };

struct Options {
    // Text stored as compressed unicode where it can be (as Access does).
    bool compressText = false;
    // A database password (the engine's own, not an encryption of the data).
    QString password;
    // Only the first page is right for Jet3 and Ace: enough to be recognised.
    Header header = Header::Jet4;
    // The creation date stored in the header; it masks the password.
    double creationDate = 45000.5;
};

QByteArray jet4File(const QList<Table> &tables, const Options &options = {});
bool writeJet4File(const QString &path, const QList<Table> &tables, const Options &options = {});

} // namespace jettest
