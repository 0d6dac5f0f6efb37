#pragma once
// An Access file read through libmdb: its user tables in catalog order, and a
// table's columns and rows in stored order, texts as UTF-8 with null kept
// apart from empty. Only ever opens the file for reading. libmdb trusts the
// file, so a damaged one may crash it: run this only where a crash is
// contained (the importer's child process).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace accessimport {

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceTable {
    QStringList columns;
    QList<bool> text;          // by position: a text or memo column
    QList<QVariantList> rows;  // a null QVariant is a null column
    qint64 storedRows = -1;    // as the table's definition counts them
};

class MdbSource {
public:
    explicit MdbSource(const QString &path); // throws SourceError
    ~MdbSource();
    MdbSource(const MdbSource &) = delete;
    MdbSource &operator=(const MdbSource &) = delete;

    // User tables (not the engine's own) in catalog order.
    QStringList tables() const { return m_tables; }
    // Throws SourceError when the table's pages do not read.
    SourceTable read(const QString &table) const;

private:
    void *m_handle = nullptr;
    QStringList m_tables;
};

} // namespace accessimport
