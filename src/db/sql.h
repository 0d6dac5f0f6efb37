#pragma once
// What every part of the database layer shares: its one error type and one
// way to run a statement, with every value bound.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace db {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    DbError(const std::string &what, QString cause) : std::runtime_error(what), m_cause(std::move(cause)) {}
    // The engine's reason in plain words and what to do next; empty when it
    // gave none this program knows.
    QString cause() const { return m_cause; }

private:
    QString m_cause;
};

// A file this program will not use or change, with the message for the
// person who chose it (a newer layout, a failed upgrade).
class FileRefused : public DbError {
public:
    explicit FileRefused(const QString &message) : DbError(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A file with a part the engine could not read (a bad sector, a cut copy):
// nothing is written into it any more by this program.
class FileDamaged : public FileRefused {
public:
    using FileRefused::FileRefused;
};

// The person stopped a long wait (an upgrade, a copy, an import) and the work
// was undone: the message says what was left as it was.
class Cancelled : public FileRefused {
public:
    using FileRefused::FileRefused;
};

// A row another user changed or removed since this program read it: the
// write that found it was not made.
class RowChanged : public DbError {
public:
    RowChanged() : DbError("the row was changed by another user") {}
};

// The server connection broke (the server stopped, the network cut, the
// session ended by an administrator): nothing more goes through it.
class ConnectionLost : public DbError {
public:
    using DbError::DbError;
};

// A write the database refused this user: a server role that may only read,
// or a file the user may read but not change. Reading still works.
class ReadOnly : public DbError {
public:
    ReadOnly() : DbError("the database is read-only for this user") {}
};
inline const QString kReadOnlyText = QStringLiteral("This database is read-only for you");
// The engine's reason for `error` in plain words, with what to do next; empty
// when it is none of the causes a person can act on.
QString plainCause(const QSqlDatabase &connection, const QSqlError &error);
// What to say beneath "No Data Base Available" for this failure; empty when
// nothing more is known.
QString causeBeneath(const DbError &error);

// Runs one statement with positional bindings; throws DbError on failure.
QSqlQuery run(QSqlDatabase &connection, const QString &sql, const QVariantList &bindings = {});

} // namespace db
