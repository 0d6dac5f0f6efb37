/*
 * Reads and writes comma-separated text in the form the header describes. parseCsv decodes UTF-8
 * and splits fields and records in one pass with a small quote-state machine. csvLine does the
 * reverse and quotes only the fields that need it. The cell helpers wrap all-digit strings and
 * would-be formulas as ="text" for export, and unwrapFormula turns them back into the text on
 * import.
 */
#include "cli/csv.h"

#include <QStringDecoder>

namespace cli {

namespace {

// Matches only a ="…" wrapper around ASCII digits, such as ="0123", so csvLine can leave it bare.
// The three-character =\"\" also passes, because the loop has no inner characters to test.
bool isKeptText(const QString &field)
{
    if (field.size() < 3 || !field.startsWith(QLatin1String("=\"")) || !field.endsWith(QLatin1Char('"')))
        return false;
    for (qsizetype i = 2; i + 1 < field.size(); ++i)
        if (!field[i].isDigit() || field[i].unicode() > 127)
            return false;
    return true;
}

} // namespace

// For ="a""b" the inner text is a""b, and each doubled quote is halved to give a"b.
QString unwrapFormula(const QString &field)
{
    if (field.size() < 3 || !field.startsWith(QLatin1String("=\"")) || !field.endsWith(QLatin1Char('"')))
        return field;
    // Drops the two leading characters and the one closing quote: ="0123", seven characters long,
    // gives 0123.
    const QString inner = field.mid(2, field.size() - 3);
    QString text;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == QLatin1Char('"')) {
            if (i + 1 >= inner.size() || inner[i + 1] != QLatin1Char('"'))
                return field; // a lone quote: not a text formula after all
            // Skips the second quote of the pair, so that only one is kept.
            ++i;
        }
        text += inner[i];
    }
    return text;
}

namespace {

// Fields holding only blanks count as empty, so a row of commas or spaces is dropped rather than
// read as a record.
bool allEmpty(const QStringList &fields)
{
    for (const QString &field : fields)
        if (!field.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

CsvTable parseCsv(const QByteArray &bytes)
{
    CsvTable table;
    // A stateless decoder is checked with hasError, so any invalid byte refuses the whole file
    // instead of being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        table.error = QStringLiteral("the file is not UTF-8 text");
        return table;
    }
    // The byte-order mark is removed so that it does not become part of the first header name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList fields;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field began with a quote
    bool afterQuote = false;  // a quoted field just closed: only a separator may follow
    int row = 1;
    // Resets the per-field flags so that the next field starts unquoted.
    auto endField = [&] {
        fields << field;
        field.clear();
        wasQuoted = afterQuote = false;
    };
    // The row number advances even when a blank record is dropped, so later records keep their
    // spreadsheet row numbers.
    auto endRecord = [&] {
        endField();
        if (!allEmpty(fields))
            table.records << CsvRecord{fields, row};
        fields.clear();
        ++row;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // The LF that follows ends the record.
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A lone CR also ends a record, as does LF.
            endRecord();
        } else if (afterQuote) {
            table.error = QStringLiteral("row %1: text after a closing quote").arg(row);
            return table;
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else {
            field += c;
        }
    }
    if (quoted) {
        table.error = QStringLiteral("row %1: a quote is not closed").arg(row);
        return table;
    }
    // This ends a last record that has no line end. wasQuoted keeps a final field given as "".
    if (!field.isEmpty() || !fields.isEmpty() || wasQuoted)
        endRecord();
    return table;
}

// A ="digits" wrapper stays bare even though it holds quotes. A wrapped formula such as ="=x" is
// not digits, so it is written as "=""=x""".
QByteArray csvLine(const QStringList &fields)
{
    QStringList out;
    for (const QString &field : fields) {
        const bool mustQuote = !isKeptText(field) && (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                               field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) ||
                               field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' ')));
        if (mustQuote) {
            QString inner = field;
            inner.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            out << field;
        }
    }
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// Only ASCII digits qualify, since isDigit also accepts other scripts' digits: "0123" becomes
// ="0123", while "" and "12a" come back unchanged.
QString keptAsText(const QString &field)
{
    if (field.isEmpty())
        return field;
    for (const QChar c : field)
        if (!c.isDigit() || c.unicode() > 127)
            return field;
    return QStringLiteral("=\"") + field + QLatin1Char('"');
}

// "-5" becomes ="-5" and "a=b" is unchanged. Inner quotes are doubled so that unwrapFormula halves
// them back.
QString safeForSpreadsheet(const QString &field)
{
    // A leading minus, tab or carriage return starts a formula in some spreadsheets too.
    if (field.isEmpty() || !QStringLiteral("=+-@\t\r").contains(field.front()))
        return field;
    QString inner = field;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QStringLiteral("=\"") + inner + QLatin1Char('"');
}

// A field that keptAsText changed is all digits, so it cannot also start with a formula character.
// Comparing it with the input is enough to choose which wrapper applies.
QString spreadsheetCell(const QString &field)
{
    const QString kept = keptAsText(field);
    return kept != field ? kept : safeForSpreadsheet(field);
}

} // namespace cli
