/*
 * Builds the tables that the committed fixtures are written from and that the tests compare
 * against. These are a Main table, per-building tenant tables with their Settings: and
 * SpecialCodes: companions, and tables left by a building with no Main row. The helpers in the
 * anonymous namespace fill the settings and special codes tables with fixed rows, so buildings()
 * only spells out what differs per building. committed() pairs each fixture file name with the
 * writer options it is written with, and fixturePath() finds the file under FIXTURE_DIR.
 */
#include "fixturedata.h"

namespace fixtures {

namespace {

// Column names shared by every table of one kind; each row below lists its values in this order.
const QStringList kMain{"ID", "Name", "Address", "Phone", "Units", "Manager", "MgrPhone"};
const QStringList kTenants{"ID", "Name", "Unit Number", "Phone", "Access Code"};
const QStringList kSettings{"ID", "1", "2", "3", "4", "5"};
const QStringList kCodes{"ID", "1"};

// Gives eleven rows. IDs 1 to 4 fill all five value columns. IDs 5 to 11 hold one value in column
// 1 and nulls in the other four, so the security code is row 8's only value.
QList<QVariantList> settingsRows(const QString &securityCode)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 4; ++i)
        rows << QVariantList{QString::number(i), "05", "000", "000", "000", "000"};
    const QStringList singles{"72", "(none)", "40", securityCode, "1", "0", "1"};
    for (int i = 0; i < singles.size(); ++i)
        rows << QVariantList{QString::number(i + 5), singles[i], QVariant(), QVariant(), QVariant(), QVariant()};
    return rows;
}

// Makes one row per code, numbered from 1: {"1234", "-"} gives rows (1, 1234) and (2, -).
QList<QVariantList> codesRows(const QStringList &codes)
{
    QList<QVariantList> rows;
    for (int i = 0; i < codes.size(); ++i)
        rows << QVariantList{QString::number(i + 1), codes[i]};
    return rows;
}

} // namespace

QList<jettest::Table> buildings()
{
    // A name with double quotes and an apostrophe, used both as a Main value and as a table name.
    const QString elms = QStringLiteral("The \"Elms\" O'Neil");
    const QString omega = QStringLiteral("Ωμέγα Дом 大楼");
    QList<jettest::Table> tables;
    // Main has the hint row as ID 1 and the deleted building as ID 3, with every other column set
    // to "deleted". No row has ID 4.
    tables << jettest::Table{"Main", kMain,
                             {{"1", "Add Location", "Click Add Location to enter your first building", QVariant(),
                               QVariant(), QVariant(), QVariant()},
                              {"2", "Oak Court", "12 Oak St", "555-0100", "250", "Pat O'Hara", "555-0199"},
                              {"3", elms, "deleted", "deleted", "deleted", "deleted", "deleted"},
                              {"5", omega, "Rue de l'Église 5", "555-0300", "2", "", QVariant()}}};

    QList<QVariantList> oak;
    // Unit is a letter picked by i % 5 followed by i, so tenant 1 is B1 and tenant 5 is A5. Phones
    // run 555-1001 upward and access codes 1007, 1014, and so on.
    for (int i = 1; i <= 250; ++i)
        oak << QVariantList{QString::number(i), QStringLiteral("Tenant %1").arg(i),
                            QStringLiteral("%1%2").arg(QChar('A' + (i % 5))).arg(i), QStringLiteral("555-%1").arg(1000 + i),
                            QString::number(1000 + 7 * i)};
    // Indices are zero-based, so these lines edit tenants 7 to 11: three odd names, a null phone
    // for tenant 10 and an empty access code for tenant 11.
    oak[6][1] = QStringLiteral("D'Arcy \"Dee\" Smith");
    oak[7][1] = QStringLiteral("Müller-Łukasz");
    oak[8][1] = QStringLiteral("Lee, Ann");
    oak[9][3] = QVariant();
    oak[10][4] = QString();
    tables << jettest::Table{"Oak Court", kTenants, oak};
    tables << jettest::Table{"Settings:Oak Court", kSettings, settingsRows("502917")};
    tables << jettest::Table{"SpecialCodes:Oak Court", kCodes, codesRows({"1234", "-", "5678", "-", "-", "-"})};

    // The Elms gets a settings table but no special codes table. Its row of dashes is data that
    // the tests expect back unchanged.
    tables << jettest::Table{elms, kTenants,
                             {{"1", "Ann", QVariant(), "", ""},
                              {"2", "", "A2", QVariant(), "1234"},
                              {"3", "-----", "-----", "-----", "-----"}}};
    tables << jettest::Table{"Settings:" + elms, kSettings, settingsRows("123456")};

    tables << jettest::Table{omega, kTenants,
                             {{"1", "Ζωή Παπαδοπούλου", "Α1", "555-0301", "4321"},
                              {"2", "Иван Петров", "Б2", "555-0302", "8765"}}};
    tables << jettest::Table{"Settings:" + omega, kSettings, settingsRows("654321")};
    tables << jettest::Table{"SpecialCodes:" + omega, kCodes, codesRows({"-", "-", "-", "-", "-", "9999"})};

    // Left by a building deleted outright: its Main row is gone, its tables stay.
    tables << jettest::Table{"Old Place", kTenants, {{"1", "click on Clear", "button", "to start entering names", "below"}}};
    tables << jettest::Table{"SpecialCodes:Old Place", kCodes, codesRows({"-", "-", "-", "-", "-", "-"})};
    return tables;
}

// The three non-hint Main rows count as buildings, the deleted Elms included. 255 is 250 + 3 + 2,
// so Old Place's tenant row is not counted.
QString buildingsSummary()
{
    // The Elms was deleted with Clear: its missing special codes table is nobody's loss.
    return QStringLiteral("3 buildings, 255 tenants imported");
}

// Two files of the same tables: one stores text compressed where it can, the other (default
// options) stores it all as UTF-16.
QList<Fixture> committed()
{
    jettest::Options compressed;
    compressed.compressText = true;
    return {{QStringLiteral("buildings.mdb"), compressed}, {QStringLiteral("buildings-ucs2.mdb"), {}}};
}

// FIXTURE_DIR must be a string literal; it joins "/" by literal concatenation.
QString fixturePath(const QString &file) { return QStringLiteral(FIXTURE_DIR "/") + file; }

} // namespace fixtures
