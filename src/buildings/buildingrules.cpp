/*
 * Widget-free checks behind the building screen: checkBeforeWrite returns the first failed rule as
 * a Refusal naming the box to focus, listMain picks the Main rows to show, nextBuildingId and
 * unitCountOf read numbers through app::valueOf, and the title shows a file name or a server's
 * database and host.
 */
#include "buildings/buildingrules.h"
#include "app/numericreading.h"
#include "db/buildingtables.h"
#include "db/serveraddress.h"

#include <QFileInfo>

#include <cmath>

namespace buildings {

std::optional<Refusal> checkBeforeWrite(const BuildingFields &f)
{
    // The order decides which empty box gets the focus: with Phone and Name both empty, the
    // Refusal names Phone.
    const std::pair<const QString *, Field> filledInOrder[] = {
        {&f.phone, Field::Phone}, {&f.units, Field::Units},     {&f.address, Field::Address},
        {&f.manager, Field::Manager}, {&f.mgrPhone, Field::MgrPhone}, {&f.name, Field::Name},
    };
    for (const auto &[text, field] : filledInOrder)
        if (text->isEmpty())
            return Refusal{QStringLiteral("Data must be present in all fields"), field, false};

    // valueOf reads leading digits, so "12abc" is 12 and "abc" is 0, which is refused; 250.5 is
    // refused too, and only this refusal empties its box.
    const double units = app::valueOf(f.units);
    if (units < 1 || units > 250)
        return Refusal{QStringLiteral("The Units entry must be from 1 to 250"), Field::Units, true};

    // Compared upper-cased, so "main" and "Main" are both refused.
    if (f.name.toUpper() == QLatin1String("MAIN"))
        return Refusal{QStringLiteral("Main is a reserved word, please choose another"), Field::Name, false};
    // A building's settings and special codes are kept under these names:
    // a building named so would take another building's (in any case of A-Z).
    for (const QString &prefix : {db::settingsTableName(QString()), db::specialCodesTableName(QString())})
        if (f.name.startsWith(prefix, Qt::CaseInsensitive))
            return Refusal{kReservedStart.arg(prefix), Field::Name, false};
    if (f.name.size() > kMaxNameLength)
        return Refusal{kNameTooLong.arg(kMaxNameLength), Field::Name, false};
    return std::nullopt;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

Listing listMain(const QList<MainRowSummary> &rows)
{
    Listing listing;
    // Row 0 is skipped, and a row whose address equals the deleted marker is left out.
    for (int row = 1; row < rows.size(); ++row)
        if (rows[row].address != db::kDeleted)
            listing.listedRows << row;
    // With no live rows, row 0 alone is listed, so the list is never empty.
    if (listing.listedRows.isEmpty())
        listing.listedRows << 0;
    listing.shownRow = listing.listedRows.first();
    return listing;
}

QString nextBuildingId(const QStringList &ids)
{
    double greatest = 0;
    // Non-finite readings are skipped and fractions floored: IDs "3", "7.9" and "x" give 7, so the
    // result is "8"; no IDs give "1".
    for (const QString &id : ids)
        if (const double value = app::valueOf(id); std::isfinite(value))
            greatest = std::max(greatest, std::floor(value));
    return QString::number(greatest + 1, 'f', 0);
}

qint16 unitCountOf(const QString &units)
{
    // Non-finite values or values outside the 16-bit range give 0; "12.5" rounds half to even to
    // 12.
    return app::toInt16(app::valueOf(units)).value_or(0);
}

ui::FieldRule unitsRule()
{
    return ui::FieldRule::onlyKeys(ui::kDigits, QStringLiteral("Units entries must be 0 - 9"));
}

ui::FieldRule phoneRule()
{
    return ui::FieldRule::onlyKeys(ui::kDigits + QStringLiteral("-,"),
                                   QStringLiteral("Phone entries must be 0 - 9, - or ,"));
}

QString buildingScreenTitle(const QString &databasePath)
{
    const QString caption = QStringLiteral("Building Selection");
    if (databasePath.isEmpty())
        return caption;
    QString shown = QFileInfo(databasePath).fileName();
    if (db::isServerAddress(databasePath)) {
        const std::optional<db::ServerAddress> server = db::parseServerAddress(databasePath);
        // An address that does not parse shows as "a server" instead of the raw text.
        shown = server ? QStringLiteral("%1 on %2").arg(server->database, server->host) : QStringLiteral("a server");
    }
    return caption + QStringLiteral(" - ") + shown;
}

} // namespace buildings
