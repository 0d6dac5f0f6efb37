/*
 * Builds the tenant list report in two forms from the same list lines: file lines under a
 * saved-date header and the file heading, and print lines under a building title, a printed date
 * and the print heading. marked() gives every list line a five-character margin, starred where
 * linesSharingCode reports a shared code, and adds the explaining note once at the end. The file
 * form leaves out empty list lines, while the print form keeps every marked line. tenantListReport
 * picks the source word and passes it as both the header suffix and the suffix of the proposed
 * name.
 */
#include "tenants/tenantreport.h"
#include "tenants/sharedcodes.h"

namespace tenants {

using reports::spaces;

namespace {
// Only the run of blanks before "PHONE NUMBER" varies: 4 in the file heading, 3 in the printed
// one.
QString heading(int blanksBeforePhone)
{
    return spaces(2) + QStringLiteral("MEM") + spaces(1) + QStringLiteral("LOC") + spaces(5) + QStringLiteral("NAME") +
           spaces(13) + QStringLiteral("UNIT") + spaces(6) + QStringLiteral("CODE") + spaces(blanksBeforePhone) +
           QStringLiteral("PHONE NUMBER");
}
// A line whose code another tenant shares is marked in its margin, and the
// mark explained once under the list.
const QString kSharedMark = QStringLiteral("   * ");
const QString kSharedNote = QStringLiteral("     * Entry Code shared with another tenant");

QStringList marked(const QStringList &listLines)
{
    QStringList lines;
    const QList<int> sharing = linesSharingCode(listLines);
    for (int i = 0; i < listLines.size(); ++i)
        lines << (sharing.contains(i) ? kSharedMark : spaces(5)) + listLines[i];
    if (!sharing.isEmpty())
        lines << QString() << kSharedNote;
    return lines;
}
} // namespace

QString tenantReportFileHeading() { return heading(4); }

QString tenantReportPrintHeading() { return heading(3); }

reports::Report tenantReport(const QString &building, const QString &headerWord, const QString &proposedSource,
                             const QStringList &listLines, const QDate &date)
{
    reports::Report report;
    report.fileLines = {QString(), QString(), spaces(15) + building + spaces(1) + headerWord,
                        spaces(15) + QStringLiteral("Saved") + spaces(1) + reports::shortDate(date),
                        QString(), QString(), tenantReportFileHeading(), QString()};
    const QStringList lines = marked(listLines);
    // Indices past the list's size are the blank line and note that marked() appended, and they
    // are always kept. An empty list line is tested on the original, because its marked copy is
    // five blanks and never empty.
    for (int i = 0; i < lines.size(); ++i)
        if (i >= listLines.size() || !listLines[i].isEmpty())
            report.fileLines << lines[i];

    report.printLines = QList<reports::PrintLine>(6);
    // Six empty print lines come before the title line.
    report.printLines << reports::PrintLine{spaces(14) + building, 16, true} << reports::PrintLine{}
                      << reports::PrintLine{}
                      << reports::PrintLine{spaces(15) + building + spaces(1) + headerWord}
                      << reports::PrintLine{spaces(15) + QStringLiteral("Printed ") + reports::shortDate(date)}
                      << reports::PrintLine{} << reports::PrintLine{}
                      << reports::PrintLine{tenantReportPrintHeading()} << reports::PrintLine{};
    for (const QString &line : lines)
        report.printLines << reports::PrintLine{line};
    report.printLines << reports::PrintLine{spaces(5)};

    // The building name is joined directly to the source word, with no blank between them.
    report.proposedName = building + proposedSource;
    report.savedThing = QStringLiteral("list");
    report.confirmSaveAs = true;
    return report;
}

reports::Report tenantListReport(const QString &building, bool fromDatabase, const QStringList &listLines,
                                 const QDate &date)
{
    const QString source = reports::sourceWord(fromDatabase);
    return tenantReport(building, QStringLiteral("Tenant List: ") + source, source, listLines, date);
}

} // namespace tenants
