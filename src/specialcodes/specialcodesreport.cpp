/*
 * Lays out the six codes as report file lines and printout lines, headed by the building and the
 * word for where the codes came from. That same word ends the proposed file name.
 */
#include "specialcodes/specialcodesreport.h"

namespace specialcodes {

using reports::periods;
using reports::PrintLine;
using reports::spaces;

reports::Report specialCodesReport(const QString &building, const Codes &codes, bool fromDatabase,
                                   const QDate &date)
{
    const QString header = spaces(15) + building + spaces(1) + QStringLiteral("Special Codes: ") +
                           reports::sourceWord(fromDatabase);
    const QString master = spaces(5) + QStringLiteral("Master Entry Code");
    auto maintenance = [](int n) { return spaces(5) + QStringLiteral("Maintenance Entry Code %1").arg(n); };

    reports::Report report;
    // Every code starts in column 58 of the file and column 59 of the printout.
    report.fileLines = {QString(), QString(), header,
                        spaces(15) + QStringLiteral("Saved") + spaces(1) + reports::shortDate(date),
                        QString(), QString(), master + periods(35) + codes[0], QString(), QString()};
    // Maintenance captions are seven characters longer than the master's, so 28 periods instead of
    // 35 keep the code in column 58: 5 + 24 + 28 = 57.
    for (int n = 1; n <= 5; ++n)
        report.fileLines << maintenance(n) + periods(28) + codes[n];

    // The printout opens with six blank lines before the building line.
    report.printLines = QList<PrintLine>(6);
    report.printLines << PrintLine{spaces(14) + building, 16, true} << PrintLine{} << PrintLine{}
                      << PrintLine{header}
                      << PrintLine{spaces(15) + QStringLiteral("Printed ") + reports::shortDate(date)}
                      << PrintLine{} << PrintLine{}
                      << PrintLine{master + spaces(1) + periods(34) + spaces(1) + codes[0]} << PrintLine{}
                      << PrintLine{};
    // Here 5 + 24 + 1 + 27 + 1 = 58 characters come before the code, which places it in column 59,
    // as on the master line.
    for (int n = 1; n <= 5; ++n)
        report.printLines << PrintLine{maintenance(n) + spaces(1) + periods(27) + spaces(1) + codes[n]};
    report.proposedName = building + reports::sourceWord(fromDatabase);
    return report;
}

} // namespace specialcodes
