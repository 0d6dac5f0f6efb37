// The building screen's rules as tables: Apply's checks in order, the list of
// Main, the next building number, the key rules.
#include "buildings/buildingrules.h"
#include "buildings/serverfields.h"

#include <QRegularExpression>
#include <QTest>

using buildings::BuildingFields;
using buildings::Field;
using buildings::Refusal;

// Registering these two types lets QTest columns hold them; without it, addColumn and QFETCH of
// std::optional<Refusal> and ServerFields do not compile.
Q_DECLARE_METATYPE(std::optional<Refusal>)
Q_DECLARE_METATYPE(buildings::ServerFields)

class BuildingRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The title names the database in use, never a password or a folder.
    void titleNamesTheDatabase_data()
    {
        // The path column is the database as the session names it: a file path, a server address,
        // or empty when none is open.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("file") << "/home/pat/Tarvix/TarvixRemote.mdb" << "Building Selection - TarvixRemote.mdb";
        // The expected title keeps the database name and host but drops the user and the port, so
        // nothing from the sign-in reaches the window title.
        QTest::newRow("server") << "postgresql://pat@db.example.net:5433/tarvix"
                                << "Building Selection - tarvix on db.example.net";
        // With no database the title is the bare screen name, with no " - " left dangling.
        QTest::newRow("none") << "" << "Building Selection";
    }
    void titleNamesTheDatabase()
    {
        QFETCH(QString, path);
        // QTEST fetches the "title" column itself and compares it with the result, so only the
        // path needs a QFETCH.
        QTEST(buildings::buildingScreenTitle(path), "title");
    }
    void checksBeforeWriteInOrder_data()
    {
        // The fields are the six boxes in screen order: name, address, phone, units, manager,
        // manager phone.
        QTest::addColumn<BuildingFields>("fields");
        // An empty optional means Apply may write; otherwise the Refusal holds the message and the
        // box to send the user back to.
        QTest::addColumn<std::optional<Refusal>>("refusal");
        // Every row below starts from these fields and changes one or two boxes, so each row's
        // refusal comes from that change alone.
        const BuildingFields good{"Oak Court", "1 Oak St", "555-0100", "12", "Pat", "555-0199"};
        const QString missing = "Data must be present in all fields";
        const QString units = "The Units entry must be from 1 to 250";
        const QString reserved = "Main is a reserved word, please choose another";
        // with copies the good fields and sets one member through a pointer to member;
        // with(&BuildingFields::phone, "") leaves the other five boxes filled and only the phone
        // empty.
        auto with = [&](auto member, const QString &value) {
            BuildingFields f = good;
            f.*member = value;
            return f;
        };
        QTest::newRow("all good") << good << std::optional<Refusal>();
        QTest::newRow("phone empty") << with(&BuildingFields::phone, "") << std::optional(Refusal{missing, Field::Phone});
        QTest::newRow("manager phone empty") << with(&BuildingFields::mgrPhone, "") << std::optional(Refusal{missing, Field::MgrPhone});
        // The units refusals are the only ones built with true as the third Refusal value; 0 and
        // 251 lie just outside the range while 1 and 250 below are accepted.
        QTest::newRow("units 0") << with(&BuildingFields::units, "0") << std::optional(Refusal{units, Field::Units, true});
        QTest::newRow("units 251") << with(&BuildingFields::units, "251") << std::optional(Refusal{units, Field::Units, true});
        QTest::newRow("units 1") << with(&BuildingFields::units, "1") << std::optional<Refusal>();
        QTest::newRow("units 250") << with(&BuildingFields::units, "250") << std::optional<Refusal>();
        // Leading zeros pass the range check; the screen test later finds "007" stored in Main
        // exactly as typed.
        QTest::newRow("units 007 stored as typed") << with(&BuildingFields::units, "007") << std::optional<Refusal>();
        // Text that is not a number gets the range message too, not a message of its own.
        QTest::newRow("units pasted letters") << with(&BuildingFields::units, "abc") << std::optional(Refusal{units, Field::Units, true});
        // The reserved-word check ignores case but needs the whole name: "Main" and "mAiN" are
        // refused, "Mains" is not.
        QTest::newRow("Main") << with(&BuildingFields::name, "Main") << std::optional(Refusal{reserved, Field::Name});
        QTest::newRow("mAiN") << with(&BuildingFields::name, "mAiN") << std::optional(Refusal{reserved, Field::Name});
        QTest::newRow("Mains is fine") << with(&BuildingFields::name, "Mains") << std::optional<Refusal>();
        // kReservedStart takes the reserved start as its argument, so the expected message is
        // built the way the rule builds it.
        const QString settingsStart = buildings::kReservedStart.arg("Settings:");
        const QString codesStart = buildings::kReservedStart.arg("SpecialCodes:");
        // Names starting with Settings: or SpecialCodes: are refused in any case, since those
        // starts name each building's own tables.
        QTest::newRow("Settings: start") << with(&BuildingFields::name, "Settings:Elm House")
                                         << std::optional(Refusal{settingsStart, Field::Name});
        QTest::newRow("SETTINGS: in capitals") << with(&BuildingFields::name, "SETTINGS:Elm")
                                               << std::optional(Refusal{settingsStart, Field::Name});
        QTest::newRow("SpecialCodes: start") << with(&BuildingFields::name, "specialcodes:Elm")
                                             << std::optional(Refusal{codesStart, Field::Name});
        // Without the colon, or with the start Network:, the name is an ordinary building name.
        QTest::newRow("Settings without the colon is fine") << with(&BuildingFields::name, "Settings Court")
                                                            << std::optional<Refusal>();
        QTest::newRow("Network: is a building's own") << with(&BuildingFields::name, "Network:Oak")
                                                      << std::optional<Refusal>();
        // The rows at kMaxNameLength and one past it pin the limit exactly; the message carries
        // the limit as its number.
        const QString tooLong = buildings::kNameTooLong.arg(buildings::kMaxNameLength);
        QTest::newRow("name at the limit") << with(&BuildingFields::name, QString(buildings::kMaxNameLength, 'n'))
                                           << std::optional<Refusal>();
        QTest::newRow("name over the limit") << with(&BuildingFields::name, QString(buildings::kMaxNameLength + 1, 'n'))
                                             << std::optional(Refusal{tooLong, Field::Name});
        // A name of 6,000 copies of a non-ASCII letter is refused with the same message, the same
        // way as one character too many.
        QTest::newRow("6,000 characters") << with(&BuildingFields::name, QString(6000, QChar(0x00E9)))
                                          << std::optional(Refusal{tooLong, Field::Name});
        // The two rows with two faults each fix the order of the checks: a manager left empty with
        // units "0" is refused as a missing field on Manager, not on Units.
        BuildingFields emptyAndBadUnits = with(&BuildingFields::manager, "");
        emptyAndBadUnits.units = "0";
        QTest::newRow("missing field before units") << emptyAndBadUnits << std::optional(Refusal{missing, Field::Manager});
        // Units "300" together with the name "MAIN" is refused on Units, so the range check runs
        // before the reserved-word check.
        BuildingFields badUnitsAndMain = with(&BuildingFields::units, "300");
        badUnitsAndMain.name = "MAIN";
        QTest::newRow("units before reserved name") << badUnitsAndMain << std::optional(Refusal{units, Field::Units, true});
    }
    void checksBeforeWriteInOrder()
    {
        QFETCH(BuildingFields, fields);
        QFETCH(std::optional<Refusal>, refusal);
        // The whole Refusal is compared, including which field gets the focus, not the message
        // alone.
        QCOMPARE(buildings::checkBeforeWrite(fields), refusal);
    }

    void listShowsLiveBuildingsOrTheHintRow_data()
    {
        // Each text is the address of one Main row; the lower-case word "deleted" marks a building
        // cleared from the screen.
        QTest::addColumn<QStringList>("addresses"); // row 0 is the hint row
        QTest::addColumn<QList<int>>("listed");
        // The hint row is listed only when no live building is left; once one exists, only live
        // rows are listed.
        QTest::newRow("hint row only") << QStringList{"hint"} << QList<int>{0};
        QTest::newRow("all deleted") << QStringList{"hint", "deleted", "deleted"} << QList<int>{0};
        QTest::newRow("live after deleted") << QStringList{"hint", "deleted", "1 Oak", "2 Elm"} << QList<int>{2, 3};
        // The deleted mark is matched case-sensitively, so "Deleted" counts as a live address.
        QTest::newRow("Deleted in capitals is live") << QStringList{"hint", "Deleted"} << QList<int>{1};
    }
    void listShowsLiveBuildingsOrTheHintRow()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QList<int>, listed);
        QList<buildings::MainRowSummary> rows;
        for (const QString &address : addresses)
            rows << buildings::MainRowSummary{"n", address};
        // listMain gets only the name and address of each Main row and returns the row numbers to
        // list and the one to show.
        const buildings::Listing listing = buildings::listMain(rows);
        QCOMPARE(listing.listedRows, listed);
        // In every row the row shown is the first one listed, e.g. row 2 when deleted row 1 is
        // skipped.
        QCOMPARE(listing.shownRow, listed.first());
    }

    void nextIdIsOneAboveTheGreatest_data()
    {
        // The ids are Main's ID column with the hint row included, which is why "1" is always
        // present.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("next");
        QTest::newRow("hint only") << QStringList{"1"} << "2";
        QTest::newRow("row count plus one") << QStringList{"1", "2", "3"} << "4";
        // With IDs 1 and 3 left, counting rows would give 3 again; one above the greatest gives 4,
        // so IDs stay unique.
        QTest::newRow("after an outright delete") << QStringList{"1", "3"} << "4";
        QTest::newRow("unordered") << QStringList{"1", "7", "3"} << "8";
        // IDs not readable as numbers count as 0, so they never raise the next number: greatest 1
        // gives "2".
        QTest::newRow("text ids read as 0") << QStringList{"1", "x", ""} << "2";
    }
    void nextIdIsOneAboveTheGreatest()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, next);
        QCOMPARE(buildings::nextBuildingId(ids), next);
    }

    void serverBoxesMakeAnAddress_data()
    {
        QTest::addColumn<buildings::ServerFields>("fields");
        // The result column holds either the address text or, when the boxes are refused, the
        // message the screen shows.
        QTest::addColumn<QString>("result"); // the address, or the message
        QTest::newRow("plain") << buildings::ServerFields{"db.office", "5432", "buildings", "pat"}
                               << "postgresql://pat@db.office:5432/buildings";
        // Blanks around every box are trimmed before the address is made.
        QTest::newRow("blanks dropped") << buildings::ServerFields{" db ", " 6000 ", " b ", " pat "}
                                        << "postgresql://pat@db:6000/b";
        // A socket folder as host, and a name or user holding a space, apostrophe or '@', are
        // percent-encoded, so the address can still be split into its parts.
        QTest::newRow("socket folder, odd names")
            << buildings::ServerFields{"/run/postgresql", "5432", "main db", "o'brien@home"}
            << "postgresql://o%27brien%40home@%2Frun%2Fpostgresql:5432/main%20db";
        // An empty box, a port outside 1 to 65535 or not a number, and a control character each
        // give a message instead of an address.
        QTest::newRow("empty box") << buildings::ServerFields{"db", "5432", "", "pat"}
                                   << "Data must be present in all fields";
        QTest::newRow("port zero") << buildings::ServerFields{"db", "0", "b", "pat"}
                                   << "The Port entry must be from 1 to 65535";
        QTest::newRow("port too large") << buildings::ServerFields{"db", "65536", "b", "pat"}
                                        << "The Port entry must be from 1 to 65535";
        QTest::newRow("port not a number") << buildings::ServerFields{"db", "54x", "b", "pat"}
                                           << "The Port entry must be from 1 to 65535";
        QTest::newRow("control character") << buildings::ServerFields{"db", "5432", "b\nDROP", "pat"}
                                           << "The server entries may not hold control characters";
        // The fifth value asks for encryption (sslmode=require); with the sixth and a CA file,
        // verify-full and sslrootcert are added, the file path encoded.
        QTest::newRow("encryption required") << buildings::ServerFields{"db.office", "5432", "b", "pat", true}
                                             << "postgresql://pat@db.office:5432/b?sslmode=require";
        QTest::newRow("certificate verified")
            << buildings::ServerFields{"db.office", "5432", "b", "pat", true, true, "/etc/office ca.pem"}
            << "postgresql://pat@db.office:5432/b?sslmode=verify-full&sslrootcert=%2Fetc%2Foffice%20ca.pem";
        // Verification without encryption is dropped: no query is written, so the host rule of
        // serverSslMode chooses the mode.
        QTest::newRow("verify without encryption: the host decides")
            << buildings::ServerFields{"db.office", "5432", "b", "pat", false, true, "/ca.pem"}
            << "postgresql://pat@db.office:5432/b";
    }
    void serverBoxesMakeAnAddress()
    {
        QFETCH(buildings::ServerFields, fields);
        QFETCH(QString, result);
        // serverAddressOf returns a variant holding either the address or the message text; get_if
        // picks the address case.
        const auto read = buildings::serverAddressOf(fields);
        if (const auto *address = std::get_if<db::ServerAddress>(&read)) {
            QCOMPARE(db::serverAddressText(*address), result);
            // fieldsOf turns the address back into boxes: the trimmed host, the port and the
            // encryption choice come back, and verification only where encryption was also asked.
            const buildings::ServerFields back = buildings::fieldsOf(*address);
            QCOMPARE(back.host, fields.host.trimmed());
            QCOMPARE(back.port.toInt(), fields.port.trimmed().toInt());
            QCOMPARE(back.encrypted, fields.encrypted);
            QCOMPARE(back.verified, fields.encrypted && fields.verified);
        } else {
            // Rows that expect a message must hold a QString, so std::get fails the test if an
            // address was made instead.
            QCOMPARE(std::get<QString>(read), result);
        }
    }

    // How TLS is asked for: the address, else PGSSLMODE, else by host, so a
    // server across a network is never reached in the clear by default.
    void serverAddressesSayHowTlsIsUsed_data()
    {
        QTest::addColumn<QString>("address");
        // PGSSLMODE as the environment would give it; an empty text stands for it being unset.
        QTest::addColumn<QString>("environment"); // PGSSLMODE
        QTest::addColumn<QString>("mode");        // empty: not an address
        QTest::newRow("socket folder") << "postgresql://pat@%2Frun%2Fpostgresql/b" << "" << "prefer";
        QTest::newRow("localhost") << "postgresql://pat@localhost:5432/b" << "" << "prefer";
        QTest::newRow("loopback") << "postgresql://pat@127.0.0.1/b" << "" << "prefer";
        QTest::newRow("another host") << "postgresql://pat@db.office/b" << "" << "require";
        QTest::newRow("another host by number") << "postgresql://pat@10.0.0.5/b" << "" << "require";
        QTest::newRow("PGSSLMODE over the default") << "postgresql://pat@db.office/b" << "verify-full" << "verify-full";
        QTest::newRow("PGSSLMODE on loopback") << "postgresql://pat@localhost/b" << "require" << "require";
        // A PGSSLMODE value that is no known mode is ignored and the host rule applies, giving
        // require for a host across the network.
        QTest::newRow("PGSSLMODE that is no mode") << "postgresql://pat@db/b" << "disable;host=x" << "require";
        // A mode written in the address wins over PGSSLMODE.
        QTest::newRow("address over PGSSLMODE") << "postgresql://pat@db/b?sslmode=verify-ca" << "disable" << "verify-ca";
        QTest::newRow("address with its authority")
            << "postgresql://pat@db/b?sslmode=verify-full&sslrootcert=%2Fetc%2Fca.pem" << "" << "verify-full";
        // Each row from here is refused by parseServerAddress: an unknown mode, a password or host
        // option, a mode given twice, an encoded ';' inside a value, an empty value.
        QTest::newRow("unknown mode") << "postgresql://pat@db/b?sslmode=sometimes" << "" << "";
        QTest::newRow("password in the query") << "postgresql://pat@db/b?password=x" << "" << "";
        QTest::newRow("other option") << "postgresql://pat@db/b?sslmode=require&host=evil" << "" << "";
        QTest::newRow("mode twice") << "postgresql://pat@db/b?sslmode=require&sslmode=disable" << "" << "";
        // The connect options below are joined with ';', so a value that carries an encoded ';'
        // could otherwise add an option of its own.
        QTest::newRow("option separator in a value") << "postgresql://pat@db/b?sslrootcert=a%3Bsslmode%3Ddisable" << ""
                                                     << "";
        QTest::newRow("empty value") << "postgresql://pat@db/b?sslmode=" << "" << "";
    }
    void serverAddressesSayHowTlsIsUsed()
    {
        QFETCH(QString, address);
        QFETCH(QString, environment);
        QFETCH(QString, mode);
        const std::optional<db::ServerAddress> parsed = db::parseServerAddress(address);
        // Whether the address parses must match whether a mode is expected; rows expecting none
        // end the test here.
        QCOMPARE(bool(parsed), !mode.isEmpty());
        if (!parsed)
            return;
        QCOMPARE(db::serverSslMode(*parsed, environment), mode);
        // The options are split on ';' and must hold exactly one sslmode option, with the same
        // mode serverSslMode gives.
        const QStringList options = db::serverConnectOptions(*parsed, environment).split(';');
        QCOMPARE(options.filter(QRegularExpression("^sslmode=")), QStringList{"sslmode=" + mode});
        // Read back whole: the address remembered is the one opened.
        QCOMPARE(db::parseServerAddress(db::serverAddressText(*parsed))->sslMode, parsed->sslMode);
        // A root certificate travels into the options single-quoted.
        if (!parsed->sslRootCert.isEmpty())
            QVERIFY(options.contains("sslrootcert='" + parsed->sslRootCert + "'"));
    }

    void smallRules()
    {
        // trimBlanks removes spaces only: a leading tab stays in the name.
        QCOMPARE(buildings::trimBlanks("  Oak Court  "), QStringLiteral("Oak Court"));
        QCOMPARE(buildings::trimBlanks("\tOak "), QStringLiteral("\tOak"));
        QCOMPARE(buildings::unitCountOf("007"), qint16(7));
        // A count too large for qint16 gives 0 rather than a wrapped number.
        QCOMPARE(buildings::unitCountOf("99999999"), qint16(0));
    }
};

int runBuildingRulesTest(int argc, char **argv)
{
    BuildingRulesTest test;
    // qExec gives 0 when every test passes; main adds this result to the screen test's to make its
    // exit status.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_buildingrules.moc"
