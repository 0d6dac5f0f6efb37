/*
 * Builds the settings report in two forms from one layout: sections turns the values into seven
 * blocks of rows, body joins them into lines under their headings with blank lines between blocks,
 * and settingsReport puts the header lines in front for the file and for the printout. Each Row is
 * rendered one way for the file and another for the print, so both forms come from the same
 * labels, period counts and values. The emergency switch is never read here.
 */
#include "settings/settingsreport.h"

namespace settings {

using reports::periods;
using reports::PrintLine;
using reports::spaces;

namespace {

// One report line: the label, its run of periods, then the value. The
// printout sets the periods off with a blank on each side, one period fewer.
struct Row {
    QString label;
    int dots;
    QString value;
    // The file form runs the periods straight into the label and value, for example 33 periods for
    // a relay time.
    QString fileLine() const { return label + periods(dots) + value; }
    // The print form puts a blank on each side of dots - 1 periods, so a row with 33 dots prints a
    // blank, 32 periods and a blank, one character wider than the file line.
    QString printLine() const { return label + spaces(1) + periods(dots - 1) + spaces(1) + value; }
};

QString onOff(bool enabled) { return enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

QList<QList<Row>> sections(const SettingsValues &v)
{
    const QString seconds = QStringLiteral(" seconds");
    QList<Row> times;
    for (int e = 0; e < kEntryPoints; ++e)
        times << Row{spaces(10) + QStringLiteral("Entry Point %1").arg(e + 1), 33, v.relayTimes[e] + seconds};
    QList<QList<Row>> blocks{times};
    for (int e = 0; e < kEntryPoints; ++e) {
        QList<Row> codes;
        for (int c = 0; c < kCodesPerEntryPoint; ++c) {
            // Only the first of an entry point's four codes is labelled; the other three get 23
            // blanks, the width of ten blanks plus "Entry Point N", so their values line up under
            // the first.
            const QString label = c == 0 ? spaces(10) + QStringLiteral("Entry Point %1").arg(e + 1) : spaces(23);
            // Codes are stored entry point by entry point, so entry point 2, code 3 (e = 1, c = 2)
            // reads index 1 * 4 + 2 = 6.
            codes << Row{label, 32, v.facilityCodes[e * kCodesPerEntryPoint + c]};
        }
        blocks << codes;
    }
    blocks << QList<Row>{{spaces(5) + QStringLiteral("RELAY ACTIVATION CODE"), 30, v.relayCode},
                         {spaces(5) + QStringLiteral("PBX NUMBER"), 40, v.pbxNumber},
                         {spaces(5) + QStringLiteral("MAXIMUM CALL TIME"), 34, v.maxCallTime + seconds},
                         {spaces(5) + QStringLiteral("SECURITY CODE"), 34, v.securityCode}};
    // The period count drops by one for the longer word, so that "Enabled" (7 letters) after 33
    // periods and "Disabled" (8) after 32 both end in the same column.
    blocks << QList<Row>{{spaces(5) + QStringLiteral("KEYLESS CODES"), v.keylessEnabled ? 33 : 32, onOff(v.keylessEnabled)},
                         {spaces(5) + QStringLiteral("RING-THRU MODE"), v.ringThruEnabled ? 32 : 31, onOff(v.ringThruEnabled)}};
    return blocks;
}

// The body, after the header lines, as the file (print = false) or printout has it.
QStringList body(const SettingsValues &values, bool print)
{
    const QList<QList<Row>> blocks = sections(values);
    auto rows = [print](const QList<Row> &block) {
        QStringList lines;
        for (const Row &row : block)
            lines << (print ? row.printLine() : row.fileLine());
        return lines;
    };
    // The blocks are picked by index: 0 is the relay times, 1 to 4 the facility codes of each
    // entry point, 5 the single values and 6 the switches. Indexes 5 and 6 only hold while there
    // are four entry point blocks.
    QStringList lines{spaces(5) + QStringLiteral("RELAY ACTIVATION TIMES"), QString()};
    lines << rows(blocks[0]) << QString() << spaces(5) + QStringLiteral("FACILITY CODES") << QString();
    for (int e = 1; e <= kEntryPoints; ++e)
        lines << rows(blocks[e]) << QString();
    lines << rows(blocks[5]) << QString() << rows(blocks[6]);
    return lines;
}

} // namespace

reports::Report settingsReport(const QString &building, const SettingsValues &values, bool fromDatabase,
                               const QDate &date)
{
    const QString header =
        spaces(15) + building + spaces(1) + QStringLiteral("Settings: ") + reports::sourceWord(fromDatabase);
    reports::Report report;
    // The file starts with two blank lines, the header, the "Saved" date and two more blank lines
    // before the body.
    report.fileLines = {QString(), QString(), header,
                        spaces(15) + QStringLiteral("Saved") + spaces(1) + reports::shortDate(date), QString(),
                        QString()};
    report.fileLines << body(values, false);

    // The printout starts with six default lines, then the building name line with its own
    // settings, two blank lines, the shared header and a "Printed" date in place of "Saved".
    report.printLines = QList<PrintLine>(6);
    report.printLines << PrintLine{spaces(14) + building, 16, true} << PrintLine{} << PrintLine{}
                      << PrintLine{header}
                      << PrintLine{spaces(15) + QStringLiteral("Printed ") + reports::shortDate(date)}
                      << PrintLine{} << PrintLine{};
    for (const QString &line : body(values, true))
        report.printLines << PrintLine{line};
    // The proposed name joins the building and the source word with no separator.
    report.proposedName = building + reports::sourceWord(fromDatabase);
    return report;
}

} // namespace settings
