#pragma once
// Tenants that share an entry code. The controller opens the door for a code
// without telling whose it is, so two tenants with one code cannot be told
// apart; some buildings do it on purpose, so it is said, never refused.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tenants {

// The code column of a list line, trimmed; empty for no code ("------").
QString codeOfLine(const QString &line);

// The indices of `lines` whose code another line also holds, in order.
QList<int> linesSharingCode(const QStringList &lines);

// Said after the tenant of lines[applied] is stored when others hold its code:
// "Entry Code 1011 is also the code of Jones (location 3). …". None otherwise.
std::optional<QString> sharedCodeWarning(const QStringList &lines, int applied);

// Every code more than one line holds, with its holders, in order of first
// holder: "Entry Code 1011: Abernathy (location 1), Jones (location 3)".
QStringList sharedCodeGroups(const QStringList &lines);

} // namespace tenants
