#pragma once
// The programming history in the building database: entries are only ever
// added, never edited or removed by the program, and they stay when a
// building is cleared. A row the program cannot read (a damaged file, an
// edit by another tool) is counted, not shown as something it is not.
#include "db/database.h"
#include "history/historyentry.h"

#include <QVariantList>

namespace history {

inline const QString kNotRecorded =
    QStringLiteral("The programming history could not be recorded in this database.");
inline const QString kUnreadable = QStringLiteral("The programming history cannot be read from this database.");
QString unreadableRows(int count); // "2 entries of the programming history could not be read."

// An entry as the history table's columns hold it, and back; nullopt for a
// row whose fields are not what an entry has.
QVariantList rowOf(const Entry &entry);
std::optional<Entry> entryOfRow(const QVariantList &row);

class HistoryStore {
public:
    explicit HistoryStore(db::Database &database) : m_database(database) {}
    // Signed with this program's user and database role (whatever `entry`
    // says of them). Throws db::DbError; nothing is added then.
    void append(const Entry &entry);
    struct Listing {
        QList<Entry> entries; // newest first
        int unreadable = 0;
    };
    // One building's entries (every building's when `building` is empty).
    // Throws db::DbError when the table cannot be read at all.
    Listing entries(const QString &building = QString());

private:
    db::Database &m_database;
};

// Appends, telling the user when the database would not take it: the
// transfer it records has happened all the same.
void record(db::Database &database, const Entry &entry);

} // namespace history
