#pragma once
// Comma-separated text as a spreadsheet writes and reads it: a header row,
// fields in double quotes when they hold a comma, a quote or a line break
// (inner quotes doubled), UTF-8 with or without a byte-order mark, CR LF or
// LF line ends. A field a spreadsheet would take for a number (and so lose
// its leading zeros) can be written as ="text", and is read back as the text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

struct CsvRecord {
    QStringList fields;
    int row = 0; // counted as a spreadsheet counts: the header is row 1
};

struct CsvTable {
    QList<CsvRecord> records; // the header first; records with every field empty are left out
    QString error;            // empty when the text was read whole
};

CsvTable parseCsv(const QByteArray &bytes);

// One record, fields quoted where they must be, ended by CR LF.
QByteArray csvLine(const QStringList &fields);

// "0123" as ="0123" when every character is a digit, so a spreadsheet keeps it as text.
QString keptAsText(const QString &field);

// A text a spreadsheet would run as a formula (it starts with "=", "+", "-",
// "@", a tab or a carriage return) as ="text", inner quotes doubled: the
// spreadsheet shows it and runs nothing.
QString safeForSpreadsheet(const QString &field);

// Any field of ours as a spreadsheet must get it: digits kept as text, a
// would-be formula shown as text, anything else as it is. unwrapFormula
// gives back the field exactly.
QString spreadsheetCell(const QString &field);

// ="text" (a spreadsheet's formula for a text, inner quotes doubled) as the
// text; any other field as it is.
QString unwrapFormula(const QString &field);

} // namespace cli
