#pragma once
// The screens' side of an Access import, shared by File > Open on the building
// screen and the sign-on's database dialog: the question, the new file's name
// (proposed beside the source, never an existing file), the progress window,
// the summary or the reason it failed.
#include <QString>

#include <optional>

class QWidget;

namespace accessimport {

// The path of the new database when the import completed; empty when the
// user declined or cancelled, or the import failed (the user has been told).
std::optional<QString> offerImport(const QString &source, QWidget *parent = nullptr);

} // namespace accessimport
