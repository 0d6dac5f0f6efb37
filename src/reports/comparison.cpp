/*
 * Turns a Comparison into text. It counts and filters the differing fields, formats single values
 * and locations for display, and lays out the fixed-width table that both the saved file and the
 * printout of a comparison report use. comparisonReport calls body twice, once for the file lines
 * and once for the print lines, so both show the same rows under different headers. Empty values
 * and empty locations are shown as kEmpty and kAllEntryPoints.
 */
#include "reports/comparison.h"

#include <algorithm>

namespace reports {

namespace {

// Column widths in characters; the rows line up only in a monospaced font, such as the Courier
// that printLines uses.
constexpr int kMarkWidth = 4;
constexpr int kLocationWidth = 17;
constexpr int kFieldWidth = 26;
constexpr int kValueWidth = 34;

// A column at its width; a value wider than its column is shown whole, one
// blank after it, since a cut one could hide the difference.
QString column(const QString &text, int width)
{
    // Example: "12" in the 17-wide location column becomes "12" followed by 15 blanks, while a
    // 30-character field name in the 26-wide column stays whole with one blank after it, pushing
    // the later columns right on that row only.
    return text.size() < width ? text.leftJustified(width) : text + QLatin1Char(' ');
}

QString row(const QString &mark, const QString &location, const QString &field, const QString &database,
            const QString &controller)
{
    QString line = column(mark, kMarkWidth) + column(location, kLocationWidth) + column(field, kFieldWidth) +
                   column(database, kValueWidth) + controller;
    // The controller column is not padded, but trailing blanks are dropped whatever column they
    // come from, so no line of the file ends in spaces.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

QStringList body(const Comparison &comparison)
{
    // The table opens with the difference count, a blank line, the column titles with an empty
    // mark column, and another blank line.
    QStringList lines{differenceCount(comparison.differences()), QString(),
                      row(QString(), QStringLiteral("LOCATION"), QStringLiteral("FIELD"), QStringLiteral("DATABASE"),
                          QStringLiteral("TARVIX")),
                      QString()};
    for (const ComparedField &f : comparison.fields)
        lines << row(f.differs ? kDiffers : QString(), shownLocation(f), f.field, shown(f.database), shown(f.controller));
    return lines;
}

} // namespace

int Comparison::differences() const
{
    return int(std::count_if(fields.cbegin(), fields.cend(), [](const ComparedField &f) { return f.differs; }));
}

QList<ComparedField> Comparison::differing() const
{
    QList<ComparedField> result;
    std::copy_if(fields.cbegin(), fields.cend(), std::back_inserter(result),
                 [](const ComparedField &f) { return f.differs; });
    return result;
}

QString shown(const QString &value) { return value.isEmpty() ? kEmpty : value; }

QString differenceCount(int count)
{
    // Example: 0 gives "No differences", 1 gives "1 difference", 3 gives "3 differences".
    if (count == 0)
        return QStringLiteral("No differences");
    return count == 1 ? QStringLiteral("1 difference") : QStringLiteral("%1 differences").arg(count);
}

QString shownLocation(const ComparedField &field)
{
    return field.location.isEmpty() ? kAllEntryPoints : field.location;
}

QString comparisonFileName(const Comparison &comparison)
{
    QString dataSet = comparison.dataSet;
    // Blanks are removed from the data set name, so building "Main" with "Special Codes" proposes
    // "MainSpecialCodesCompare".
    dataSet.remove(QLatin1Char(' '));
    return comparison.building + dataSet + QStringLiteral("Compare");
}

QString differenceLine(const ComparedField &field)
{
    // A field with no location shows its field name alone, as in "PBX number: (empty) → 9".
    const QString where = field.location.isEmpty() ? field.field : field.location + QLatin1Char(' ') + field.field;
    return where + QStringLiteral(": ") + shown(field.database) + QStringLiteral(" \u2192 ") + shown(field.controller);
}

QStringList differenceLines(const Comparison &comparison)
{
    QStringList lines;
    for (const ComparedField &f : comparison.differing())
        lines << differenceLine(f);
    return lines;
}

Report comparisonReport(const Comparison &comparison, const QDate &date)
{
    const QString header = spaces(15) + comparison.building + spaces(1) + comparison.dataSet +
                           QStringLiteral(": Database and Tarvix");
    Report report;
    // The file has two blank lines, the header, the saved date and two more blank lines before the
    // table.
    report.fileLines = {QString(), QString(), header, spaces(15) + QStringLiteral("Saved ") + shortDate(date),
                        QString(), QString()};
    report.fileLines << body(comparison);
    // Six empty 10-point lines come first, then the building name alone at 16 point bold, one
    // blank less indented than the header.
    report.printLines = QList<PrintLine>(6);
    report.printLines << PrintLine{spaces(14) + comparison.building, 16, true} << PrintLine{} << PrintLine{}
                      << PrintLine{header} << PrintLine{spaces(15) + QStringLiteral("Printed ") + shortDate(date)}
                      << PrintLine{} << PrintLine{};
    for (const QString &line : body(comparison))
        report.printLines << PrintLine{line};
    report.proposedName = comparisonFileName(comparison);
    return report;
}

} // namespace reports
