#pragma once
// The building screen's rules, free of widgets: which rows of Main are listed,
// the key rules of its boxes, Apply's checks in their order, and the number a
// new building gets.
#include "ui/fieldrule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace buildings {

struct BuildingFields {
    QString name, address, phone, units, manager, mgrPhone;
};

enum class Field { Name, Address, Phone, Units, Manager, MgrPhone };

// A refused Apply: the message, the box that gets the focus, and whether that
// box is emptied first.
struct Refusal {
    QString message;
    Field focus = Field::Name;
    bool emptyBox = false;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// Longest building name: its table names stay within what every database
// engine's index on them holds, in any alphabet.
inline constexpr int kMaxNameLength = 300;
inline const QString kReservedStart =
    QStringLiteral("A building name cannot start with \"%1\": the program keeps each building's own data under "
                   "such names, please choose another");
inline const QString kNameTooLong = QStringLiteral("The Name entry cannot be more than %1 characters");

// The checks Apply makes before it writes, in order: every box filled, the
// number of tenants from 1 to 250, the reserved word, the names the program
// keeps for itself, the length of the name.
std::optional<Refusal> checkBeforeWrite(const BuildingFields &fields);

// Blanks off both ends, as Apply trims the name.
QString trimBlanks(const QString &text);

struct MainRowSummary {
    QString name;
    QString address;
};

// Rows of Main that the list shows, and the row shown at load: the live
// buildings after the first row and the first of them; the first row (the
// hint row) alone while no live building exists.
struct Listing {
    QList<int> listedRows;
    int shownRow = 0;
};
Listing listMain(const QList<MainRowSummary> &rows);

// One above the greatest number among the IDs, so no two buildings ever
// share an ID even after a row has been deleted outright.
QString nextBuildingId(const QStringList &ids);

// The number of tenants handed on by Next: the box's number, rounded; 0 when
// it does not fit.
qint16 unitCountOf(const QString &units);

ui::FieldRule unitsRule();
ui::FieldRule phoneRule();

// The building screen's title with the database in use: "Building Selection -
// TarvixRemote.mdb" for a file, "… - tarvix on db.example.net" for a server.
QString buildingScreenTitle(const QString &databasePath);

} // namespace buildings
