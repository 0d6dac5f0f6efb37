// A file handed to the command-line tool's import: read as comma-separated
// text, every record written back and read again must give the same fields.
// The tool's own files start with its fixed header row, so the written text
// does too: a record's first field never stands where a byte-order mark is
// looked for (a leading U+FEFF there would be taken for one).
#include "cli/csv.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const cli::CsvTable table = cli::parseCsv(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!table.error.isEmpty())
        return 0;
    QByteArray written = cli::csvLine({QStringLiteral("Header")});
    for (const cli::CsvRecord &record : table.records)
        written += cli::csvLine(record.fields);
    const cli::CsvTable again = cli::parseCsv(written);
    fuzz::require(again.error.isEmpty(), "what the tool writes it cannot read");
    fuzz::require(again.records.size() == table.records.size() + 1, "records lost or gained writing them back");
    for (qsizetype i = 0; i < table.records.size(); ++i)
        fuzz::require(again.records[i + 1].fields == table.records[i].fields, "a field changed writing it back");
    return 0;
}
