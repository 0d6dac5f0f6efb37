#pragma once
// What a command prints or saves: data to standard output, progress to a
// watching terminal, files written whole or not at all.
#include "tenants/tenanttransfer.h"

#include <QByteArray>
#include <QStringList>

namespace cli {

void writeOut(const QByteArray &bytes);
void printLines(const QStringList &lines);
void saveFile(const QString &path, const QByteArray &bytes);
tenants::TransferProgress progressLine(const QString &what, int total);

} // namespace cli
