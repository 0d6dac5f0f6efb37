/*
 * Compares the database's tenant lines with the controller's, location by location, and picks the
 * records that a changes-only write must send. Both sides are keyed by location number and merged
 * into one ordered set of locations; each location present on both sides yields a code field and a
 * phone field. Agreement is judged on the wire form that tenantWriteMessage gives a line, not on
 * the displayed text.
 */
#include "tenants/tenantcompare.h"
#include "tenants/tenantline.h"
#include "tenants/tenantrecords.h"

#include <map>

namespace tenants {

namespace {

constexpr qsizetype kCodeFrom = 33; // the code's columns in a list line, right-aligned
constexpr qsizetype kCodeColumns = 8;
constexpr qsizetype kPhoneFrom = 43;
constexpr qsizetype kWireCodeWidth = 6;

QString codeOf(const QString &line) { return line.mid(kCodeFrom, kCodeColumns).trimmed(); }
QString phoneOf(const QString &line) { return line.mid(kPhoneFrom).trimmed(); }

// The code and phone parts of the record as the controller is sent it.
struct OnWire {
    QString code, phone;
};
OnWire onWire(int record, const QString &line)
{
    const QString message = tenantWriteMessage(record, line);
    // The payload starts after the first '+': after "MW12+" come six code characters, then the
    // phone.
    const qsizetype payload = message.indexOf(QLatin1Char('+')) + 1;
    return {message.mid(payload, kWireCodeWidth), message.mid(payload + kWireCodeWidth)};
}

struct Side {
    int record = -1;
    QString line;
};

// The locations of a side by number, so "9" comes before "10".
std::map<int, std::pair<QString, Side>> byLocation(const QStringList &lines)
{
    std::map<int, std::pair<QString, Side>> result;
    for (int i = 0; i < lines.size(); ++i) {
        const QString location = locationOfLine(lines[i]).trimmed();
        bool ok = false;
        const int number = location.toInt(&ok);
        // A location that is not a number gets the key -1-i, below every number, so a later such
        // line sorts before an earlier one; a repeated number keeps its first line.
        result.emplace(ok ? number : -1 - i, std::pair{location, Side{i, lines[i]}});
    }
    return result;
}

} // namespace

reports::Comparison compareTenants(const QString &building, const QStringList &databaseLines,
                                   const QStringList &controllerLines)
{
    using reports::ComparedField;
    reports::Comparison comparison{building, QStringLiteral("Tenant List"), {}};
    auto database = byLocation(databaseLines);
    auto controller = byLocation(controllerLines);
    std::map<int, QString> locations;
    // Database locations go in first, so a location on both sides is named as the database writes
    // it.
    for (const auto &[number, entry] : database)
        locations.emplace(number, entry.first);
    for (const auto &[number, entry] : controller)
        locations.emplace(number, entry.first);

    for (const auto &[number, location] : locations) {
        const auto d = database.find(number);
        const auto c = controller.find(number);
        // A location missing from the controller counts, whatever the database line holds.
        if (c == controller.end()) {
            comparison.fields << ComparedField{location, QStringLiteral("location"), reports::kPresent,
                                               reports::kAbsent, true, ComparedField::Kind::OnlyInDatabase};
            continue;
        }
        const QString &held = c->second.second.line;
        if (d == database.end()) {
            if (!codeOf(held).isEmpty() || !phoneOf(held).isEmpty())
                comparison.fields << ComparedField{location, QStringLiteral("location"), reports::kAbsent,
                                                   reports::kPresent, true, ComparedField::Kind::OnlyInController};
            continue;
        }
        const Side &stored = d->second.second;
        const OnWire want = onWire(stored.record, stored.line);
        // Each side is encoded with its own record number, which sets the phone field width.
        const OnWire have = onWire(c->second.second.record, held);
        // A database line that cannot go out as it is (a field past its
        // place) is never what the controller holds, whatever its wire form.
        const bool unsendable = recordWriteProblem(stored.record, stored.line).has_value();
        comparison.fields << ComparedField{location, QStringLiteral("code"), codeOf(stored.line), codeOf(held),
                                           unsendable || want.code != have.code}
                          << ComparedField{location, QStringLiteral("phone"), phoneOf(stored.line), phoneOf(held),
                                           unsendable || want.phone != have.phone};
    }
    return comparison;
}

QList<int> changedRecords(const QStringList &known, const QStringList &current)
{
    QList<int> records;
    for (int record = 0; record < current.size(); ++record)
        if (record >= known.size() ||
            tenantWriteMessage(record, known[record]) != tenantWriteMessage(record, current[record]))
            records << record;
    return records;
}

QString recordsSent(int count)
{
    // 0 gives the none-sent sentence, 1 the singular, and 3 gives "3 records were sent.".
    if (count == 0)
        return QStringLiteral("No record had changed, so none was sent.");
    return count == 1 ? QStringLiteral("1 record was sent.") : QStringLiteral("%1 records were sent.").arg(count);
}

} // namespace tenants
