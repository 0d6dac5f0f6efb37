#pragma once
// What every part of the database layer shares: its one error type and one
// way to run a statement, with every value bound.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace db {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

// Runs one statement with positional bindings; throws DbError on failure.
QSqlQuery run(QSqlDatabase &connection, const QString &sql, const QVariantList &bindings = {});

} // namespace db
