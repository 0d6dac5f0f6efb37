// The building selection screen driven through its real widgets offscreen,
// on a real database file; the scripted seam answers the questions.
#include "buildings/buildingrules.h"
#include "buildings/frmbldgselect.h"
#include "app/appfolder.h"
#include "app/databasechoice.h"
#include "buildings/frmserverdatabase.h"
#include "db/buildingtables.h"
#include "db/copydatabase.h"
#include "db/upgrade.h"
#include "db/serveraddress.h"
#include "support/appfixture.h"
#include "support/testserver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using testsupport::AppFixture;
using testsupport::settle;
using testsupport::tableRows;

namespace {

// Stands where the tenant list will be: records that Next reached it.
class NextScreen final : public app::Screen {
public:
    // Registered as the TenantList screen, so Next and a double click show this instead of the
    // real list.
    NextScreen() : app::Screen(app::ScreenId::TenantList) {}
    void load() override { ++loads; }
    // Static so every instance the screen factory makes adds to one count; init sets it back to 0.
    static inline int loads = 0;
};

} // namespace

class BuildingScreenTest : public QObject {
    Q_OBJECT
private:
    // Made new in init and dropped in cleanup, so each test gets its own folder, database and
    // scripted seam.
    std::unique_ptr<AppFixture> fx;

    // The screen is looked up on each call instead of kept, because Next closes it and a kept
    // pointer would dangle.
    buildings::frmBldgSelect *screen() { return app::screens().find<buildings::frmBldgSelect>(app::ScreenId::BldgSelect); }
    QLineEdit *box(const char *name) { return screen()->findChild<QLineEdit *>(name); }
    QPushButton *button(const char *name) { return screen()->findChild<QPushButton *>(name); }
    QListWidget *list() { return screen()->findChild<QListWidget *>("lstLocation"); }
    // The list's texts in order; the hint row "Add Location" appears here only while no live
    // building exists.
    QStringList listed()
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names << list()->item(i)->text();
        return names;
    }
    void showScreen()
    {
        // settle lets the screen finish loading before its widgets are read.
        app::screens().show(app::ScreenId::BldgSelect);
        settle();
        QVERIFY(screen());
    }
    void click(const char *name)
    {
        // A disabled button fails the test instead of being clicked, so no test passes through a
        // button the user could not press.
        QVERIFY2(button(name)->isEnabled(), name);
        QTest::mouseClick(button(name), Qt::LeftButton);
        settle();
    }
    void fillAndApply(const QStringList &values)
    {
        // The names follow the order of BuildingFields, so values[i] lands in the box its rules
        // expect.
        const char *names[] = {"txtName", "txtAddress", "txtPhone", "txtUnits", "txtManager", "txtMgrPhone"};
        for (int i = 0; i < 6; ++i) {
            // Each box is cleared first, so text left from a refused Apply does not run into the
            // new value.
            box(names[i])->clear();
            // The boxes with key rules are typed into; the free-text ones take
            // any text (key clicks cannot carry every character).
            if (i == 2 || i == 3)
                QTest::keyClicks(box(names[i]), values[i]);
            else
                box(names[i])->insert(values[i]);
        }
        click("cmdApply");
    }
    void addThroughScreen(const QString &name, const QString &units = "12")
    {
        // Add Location empties the boxes and turns into Cancel before the values are filled in.
        click("cmdAddLocation");
        fillAndApply({name, "1 Oak St", "555-0100", units, "Pat", "555-0199"});
    }
    QStringList mainNames()
    {
        QStringList names;
        // Column 1 is the name; the hint row's "Add Location" comes first, so a deleted or refused
        // building shows in its absence.
        for (const QStringList &row : tableRows(app::session().DatabasePath, db::kMainTable))
            names << row[1];
        return names;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->makeDatabase();
        // The factories are registered again for each fixture, so every test builds fresh screens.
        app::screens().registerScreen(app::ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
        app::screens().registerScreen(app::ScreenId::TenantList, [] { return new NextScreen; });
        app::screens().registerScreen(app::ScreenId::ServerDatabase, [] { return new buildings::frmServerDatabase; });
        NextScreen::loads = 0;
    }
    void cleanup() { fx.reset(); }

    void hintRowOnlyThenFirstBuilding()
    {
        showScreen();
        QCOMPARE(screen()->windowTitle(), buildings::buildingScreenTitle(app::session().DatabasePath));
        QVERIFY(screen()->windowTitle().startsWith("Building Selection - "));
        // A new database holds only the hint row; with nothing to modify, Modify and Next stay
        // off.
        QCOMPARE(listed(), (QStringList{"Add Location"}));
        QVERIFY(!button("cmdModify")->isEnabled());
        QVERIFY(!button("cmdNext")->isEnabled());
        QVERIFY(!button("cmdApply")->isEnabled() && !button("cmdClear")->isEnabled());
        QVERIFY(!box("txtName")->isEnabled());

        click("cmdAddLocation");
        QCOMPARE(button("cmdAddLocation")->text(), QStringLiteral("Cancel"));
        QVERIFY(box("txtName")->isEnabled() && box("txtName")->text().isEmpty());
        QVERIFY(box("txtName")->hasFocus());
        QVERIFY(button("cmdApply")->isEnabled() && !button("cmdModify")->isEnabled());
        // The name's blanks and the units "007" test trimming and that units are stored as typed.
        fillAndApply({"  Oak Court  ", "1 Oak St", "555-0100", "007", "Pat", "555-0199"});

        QCOMPARE(listed(), (QStringList{"Oak Court"}));
        QCOMPARE(box("txtName")->text(), QStringLiteral("Oak Court"));
        // The new building is Main's row 1 after the hint row, with ID 2: one above the hint row's
        // 1.
        QCOMPARE(tableRows(app::session().DatabasePath, db::kMainTable).value(1),
                 (QStringList{"2", "Oak Court", "1 Oak St", "555-0100", "007", "Pat", "555-0199"}));
        // Applying a new building also makes its Settings table, which the screen fills with 11
        // rows.
        QCOMPARE(tableRows(app::session().DatabasePath, "Settings:Oak Court").size(), 11);
        QVERIFY(button("cmdModify")->isEnabled() && button("cmdNext")->isEnabled());
        QVERIFY(fx->seam.messages.isEmpty());
        // Half a second after the reload the building just applied is selected.
        QTRY_COMPARE(list()->currentItem() ? list()->currentItem()->text() : QString(), QStringLiteral("Oak Court"));
        QCOMPARE(app::session().LastBuildingName, QStringLiteral("Oak Court"));
    }

    void keyRules_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("units digits") << "txtUnits" << "125" << "125" << "";
        // Each refused key is dropped and the rest of the typing goes on; "1a2" keeps "12" and
        // shows the message once.
        QTest::newRow("units letter") << "txtUnits" << "1a2" << "12" << "Units entries must be 0 - 9";
        QTest::newRow("units dash") << "txtUnits" << "-" << "" << "Units entries must be 0 - 9";
        QTest::newRow("phone dash and comma") << "txtPhone" << "555-12,3" << "555-12,3" << "";
        QTest::newRow("phone letter") << "txtPhone" << "55x5" << "555" << "Phone entries must be 0 - 9, - or ,";
        // A blank is refused in a phone box like a letter.
        QTest::newRow("phone blank") << "txtPhone" << "5 5" << "55" << "Phone entries must be 0 - 9, - or ,";
        QTest::newRow("name takes anything") << "txtName" << "O'Hara \"%;" << "O'Hara \"%;" << "";
    }
    void keyRules()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        showScreen();
        click("cmdAddLocation");
        // Boxes are found by object name, so the column's text is turned into the char name
        // findChild takes.
        QLineEdit *target = box(boxName.toLatin1());
        QTest::keyClicks(target, typed);
        QCOMPARE(target->text(), kept);
        // The texts the seam was asked to show; with an accepted typing there must be none.
        QCOMPARE(fx->seam.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QVERIFY(target->hasFocus());
    }

    void enterAndShortcutsInDigitBoxes()
    {
        showScreen();
        click("cmdAddLocation");
        QTest::keyClicks(box("txtUnits"), "12");
        // Return in a digit box is refused like any other key, showing the units message.
        QTest::keyClick(box("txtUnits"), Qt::Key_Return);
        QCOMPARE(fx->seam.texts(), (QStringList{"Units entries must be 0 - 9"}));
        QTest::keyClick(box("txtUnits"), Qt::Key_Backspace);
        // Select-all and the arrow keys pass without a message, so the count stays at the one from
        // Return.
        QTest::keyClick(box("txtUnits"), Qt::Key_A, Qt::ControlModifier); // select all passes
        QTest::keyClick(box("txtUnits"), Qt::Key_Left);
        QCOMPARE(box("txtUnits")->text(), QStringLiteral("1"));
        QCOMPARE(fx->seam.messages.size(), 1);
    }

    void applyRefusalsKeepTheState()
    {
        showScreen();
        click("cmdAddLocation");
        // Units 251 is refused: the units box is emptied and given the focus while the add goes
        // on.
        fillAndApply({"Elm", "2 Elm St", "555", "251", "Lee", "556"});
        QCOMPARE(fx->seam.lastText(), QStringLiteral("The Units entry must be from 1 to 250"));
        QVERIFY(box("txtUnits")->text().isEmpty() && box("txtUnits")->hasFocus());
        // A lower-case "main" is refused as the reserved word.
        fillAndApply({"main", "2 Elm St", "555", "1", "Lee", "556"});
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Main is a reserved word, please choose another"));
        QVERIFY(box("txtName")->hasFocus());
        // An empty phone is refused as a missing field; the screen is still adding, with Cancel
        // shown.
        fillAndApply({"Elm", "2 Elm St", "", "250", "Lee", "556"});
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Data must be present in all fields"));
        QCOMPARE(button("cmdAddLocation")->text(), QStringLiteral("Cancel"));
        // None of the refused Applies wrote a row to Main.
        QCOMPARE(mainNames(), (QStringList{"Add Location"}));
        // Apply with an empty name cannot delete the hint row: the name is just missing.
        fillAndApply({"   ", "2 Elm St", "555", "250", "Lee", "556"});
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Data must be present in all fields"));
        // No unscripted question was asked, so no delete prompt appeared for the blank name.
        QCOMPARE(fx->seam.unscriptedQuestions, 0);
        QCOMPARE(mainNames(), (QStringList{"Add Location"}));
    }

    void duplicateNameIsRefusedAndAddingGoesOn()
    {
        // addBuilding writes straight into the database before the screen opens it.
        fx->addBuilding("Oak Court");
        showScreen();
        addThroughScreen("Oak Court");
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Duplicated Name"));
        // After the duplicate is refused the name box is emptied and focused, so typing a new name
        // finishes the add.
        QVERIFY(box("txtName")->text().isEmpty() && box("txtName")->hasFocus());
        QTest::keyClicks(box("txtName"), "Elm");
        click("cmdApply");
        QCOMPARE(mainNames(), (QStringList{"Add Location", "Oak Court", "Elm"}));
    }

    void clearThenAddAgainBringsBackTheOldData()
    {
        fx->addBuilding("Oak Court");
        fx->addBuilding("Elm");
        const QString file = app::session().DatabasePath;
        {
            // The scope closes both recordsets and the database before the screen opens the same
            // file.
            auto database = db::Database::open(file);
            auto settings = database->openRecordset("Settings:Oak Court");
            settings->edit();
            // A changed Settings value and a tenant row show later whether adding the building
            // again keeps or resets them.
            settings->setValue(1, "09");
            settings->update();
            auto tenants = database->openRecordset("Oak Court");
            tenants->addNew();
            tenants->setValue(0, "2");
            tenants->update();
        }
        showScreen();
        // The first live building is shown on opening.
        QCOMPARE(box("txtName")->text(), QStringLiteral("Oak Court"));
        click("cmdModify");
        // Modify keeps the name box locked and moves the focus to the address.
        QVERIFY(!box("txtName")->isEnabled() && box("txtAddress")->hasFocus());
        // The seam answers No to Clear's question: the building and the list stay as they were.
        fx->seam.answers.enqueue(ui::Answer::No);
        click("cmdClear");
        QCOMPARE(fx->seam.messages.last().title, QStringLiteral("Clear Record"));
        QCOMPARE(fx->seam.messages.last().icon, ui::Icon::Question);
        QCOMPARE(listed(), (QStringList{"Oak Court", "Elm"}));

        click("cmdModify");
        fx->seam.answers.enqueue(ui::Answer::Yes);
        // With Yes the Main row keeps its ID and name and every other column becomes "deleted", so
        // it leaves the list.
        click("cmdClear");
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Do you want to delete this building?"));
        QCOMPARE(listed(), (QStringList{"Elm"}));
        QCOMPARE(tableRows(file, db::kMainTable)[1],
                 (QStringList{"2", "Oak Court", "deleted", "deleted", "deleted", "deleted", "deleted"}));

        // Adding the cleared name again reuses row 1 and ID 2 with new values; its Settings keep
        // "09" while its tenant table is back to the hint row alone.
        addThroughScreen("Oak Court", "20");
        QCOMPARE(listed(), (QStringList{"Oak Court", "Elm"}));
        QCOMPARE(tableRows(file, db::kMainTable)[1],
                 (QStringList{"2", "Oak Court", "1 Oak St", "555-0100", "20", "Pat", "555-0199"}));
        QCOMPARE(tableRows(file, "Settings:Oak Court")[0][1], QStringLiteral("09"));
        QCOMPARE(tableRows(file, "Oak Court"), QList<QStringList>{db::tenantHintRow()});
    }

    void hostileAndCaseClashingNames()
    {
        fx->addBuilding("Oak Court");
        showScreen();
        // Quotes, a semicolon and a comment marker must end up as a plain name, in Main and in the
        // building's own table names.
        const QString hostile = "Oak \"Court\"; DROP TABLE Main;--";
        addThroughScreen(hostile);
        QCOMPARE(listed(), (QStringList{"Oak Court", hostile}));
        // The new building also got its SpecialCodes table, with 6 rows.
        QCOMPARE(tableRows(app::session().DatabasePath, "SpecialCodes:" + hostile).size(), 6);

        // The engine's table names are case-blind: refused, and no Main row is left behind.
        addThroughScreen("oak court");
        // Refused with "Incorrect data", and the list still shows the two buildings.
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Incorrect data"));
        QCOMPARE(mainNames(), (QStringList{"Add Location", "Oak Court", hostile}));
        QCOMPARE(listed(), (QStringList{"Oak Court", hostile}));

        const QString longName(300, QChar(0x0416)); // 300 Cyrillic letters
        addThroughScreen(longName);
        // The long name comes back from Main whole.
        QCOMPARE(mainNames().last(), longName);
    }

    void modifyWritesTheBoxesBack()
    {
        fx->addBuilding("Oak Court");
        showScreen();
        click("cmdModify");
        box("txtAddress")->clear();
        QTest::keyClicks(box("txtAddress"), "9 New Rd");
        click("cmdApply");
        // Column 2 of the building's Main row is the address.
        QCOMPARE(tableRows(app::session().DatabasePath, db::kMainTable)[1][2], QStringLiteral("9 New Rd"));
        // After Apply the add button reads Add Location again, so the screen has left Modify.
        QCOMPARE(button("cmdAddLocation")->text(), QStringLiteral("Add Location"));
    }

    // Another installer's program clears the building while this screen shows
    // it: neither a Modify nor a Clear from the stale screen writes, so the
    // deleted building is not brought back.
    void aBuildingChangedByAnotherProgramIsNotOverwritten_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("modify") << true;
        QTest::newRow("clear") << false;
    }
    void aBuildingChangedByAnotherProgramIsNotOverwritten()
    {
        QFETCH(bool, modify);
        fx->addBuilding("Oak Court");
        showScreen();
        QCOMPARE(box("txtName")->text(), QStringLiteral("Oak Court"));
        // The command-line program run on the same file stands for another installer clearing the
        // building; it must succeed before the stale screen acts.
        QCOMPARE(QProcess::execute(QStringLiteral(CLI_PATH), {"--app-dir", fx->folder(), "--db",
                                                              app::session().DatabasePath, "delete-building",
                                                              "Oak Court"}),
                 0);
        click("cmdModify");
        if (modify) {
            box("txtAddress")->clear();
            QTest::keyClicks(box("txtAddress"), "9 New Rd");
            click("cmdApply");
        } else {
            fx->seam.answers.enqueue(ui::Answer::Yes);
            click("cmdClear");
        }
        // The message is looked for among everything shown, not only the last text.
        QVERIFY(fx->seam.texts().contains(
            QStringLiteral("This building was changed by another user. The list has been reloaded.")));
        // The row stays as the other program left it, all "deleted".
        QCOMPARE(tableRows(app::session().DatabasePath, db::kMainTable)[1],
                 (QStringList{"2", "Oak Court", "deleted", "deleted", "deleted", "deleted", "deleted"}));
        QVERIFY(!listed().contains(QStringLiteral("Oak Court")));
    }

    void emptyNameDeletesTheShownBuildingAndIdsStayUnique()
    {
        fx->addBuilding("Oak Court"); // ID 2
        fx->addBuilding("Elm");       // ID 3
        showScreen();
        // Add Location then Apply with every box empty asks to delete the building that was shown
        // before the add.
        click("cmdAddLocation");
        fx->seam.answers.enqueue(ui::Answer::Yes);
        click("cmdApply"); // empty name: deletes Oak Court, the building shown before
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Do you want to delete this building?"));
        // Only Elm is left after the hint row, so the Main table now holds three rows.
        QCOMPARE(mainNames(), (QStringList{"Add Location", "Elm"}));
        addThroughScreen("Birch");
        // Three rows before the add, but ID 3 is taken: the new one gets 4.
        QCOMPARE(tableRows(app::session().DatabasePath, db::kMainTable)[2].mid(0, 2), (QStringList{"4", "Birch"}));
    }

    // Shown, the screen gives its list the focus, as a window manager does; the
    // building applied or left is still the one selected half a second later.
    void focusOnShowDoesNotChangeTheReselectedBuilding_data()
    {
        QTest::addColumn<bool>("afterApply");
        QTest::newRow("after Modify and Apply") << true;
        QTest::newRow("coming back to the screen") << false;
    }
    void focusOnShowDoesNotChangeTheReselectedBuilding()
    {
        QFETCH(bool, afterApply);
        // Three buildings so Zeta is not the first; a reselect that lost it would show Alder.
        fx->addBuilding("Alder");
        fx->addBuilding("Oak Court");
        fx->addBuilding("Zeta");
        if (afterApply) {
            showScreen();
            // The click lands on Zeta's own row in the viewport, as the user would select it.
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                              list()->visualItemRect(list()->findItems("Zeta", Qt::MatchExactly).first()).center());
            QCOMPARE(box("txtName")->text(), QStringLiteral("Zeta"));
            click("cmdModify");
            box("txtAddress")->clear();
            box("txtAddress")->insert("9 New Rd");
            click("cmdApply");
        } else {
            app::session().LastBuildingName = "Zeta"; // as Next leaves it for Back
            showScreen();
        }
        // Activating the window and focusing the list as a window manager does must not move the
        // selection.
        QApplication::setActiveWindow(screen());
        list()->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(list()->hasFocus());
        QCOMPARE(app::session().LastBuildingName, QStringLiteral("Zeta"));
        // Timer1 still running means the delayed reselect is pending; QTRY waits for it to fire.
        QVERIFY(screen()->Timer1->isActive());
        QTRY_VERIFY(!screen()->Timer1->isActive());
        QCOMPARE(list()->currentItem() ? list()->currentItem()->text() : QString(), QStringLiteral("Zeta"));
        QCOMPARE(box("txtName")->text(), QStringLiteral("Zeta"));
        QCOMPARE(app::session().LastBuildingName, QStringLiteral("Zeta"));
    }

    void nextHandsTheBuildingOn()
    {
        // The units and phone given here are what Next must hand on.
        fx->addBuilding("Oak Court", "35", "555-0123");
        fx->addBuilding("Elm", "7", "555-0777");
        showScreen();
        // List row 1 is Elm, since the hint row is not listed once buildings exist.
        list()->setCurrentRow(1);
        QCOMPARE(box("txtName")->text(), QStringLiteral("Elm"));
        click("cmdNext");
        // Next loads the tenant list once, copies the name, phone and unit count into the session,
        // and closes this screen.
        QCOMPARE(NextScreen::loads, 1);
        QCOMPARE(app::session().BuildingName, QStringLiteral("Elm"));
        QCOMPARE(app::session().BuildingPhone, QStringLiteral("555-0777"));
        QCOMPARE(app::session().UnitCount, qint16(7));
        QVERIFY(!screen());
    }

    void doubleClickOnTheHintRowRunsNext()
    {
        showScreen();
        QListWidgetItem *hint = list()->item(0);
        const QPoint at = list()->visualItemRect(hint).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at); // a double click starts with a press
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
        settle();
        // A double click on the hint row runs Next with "Add Location" as the building name.
        QCOMPARE(NextScreen::loads, 1);
        QCOMPARE(app::session().BuildingName, QStringLiteral("Add Location"));
    }

    void unusableDatabaseEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Bytes that are no database give the long message; an empty file gives only "No Data Base
        // Available".
        QTest::newRow("not a database") << QByteArray(4096, 'x')
                                        << "No Data Base Available\n\nThe file is not a building database (or its "
                                           "first page is damaged). Choose another file.";
        QTest::newRow("empty file, no Main") << QByteArray() << "No Data Base Available";
    }
    void unusableDatabaseEndsTheProgram()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = fx->path("bad.mdb");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        app::session().DatabasePath = path;
        // Shown without settle: the message comes while the screen loads.
        app::screens().show(app::ScreenId::BldgSelect);
        QCOMPARE(fx->seam.texts(), QStringList{message});
        // The message is critical and the program is ended, not left on an empty screen.
        QCOMPARE(fx->seam.messages[0].icon, ui::Icon::Critical);
        QVERIFY(fx->seam.ended);
    }

    // The file in use copied onto a server from the server window, under a
    // progress window: only onto a server holding no buildings, all of it or
    // (cancelled) none of it; the file stays in use until Open.
    void fileIsCopiedOntoAServer_data()
    {
        QTest::addColumn<QString>("server"); // "empty", "holding" buildings already, or "cancelled" while copying
        QTest::addColumn<QString>("said");   // how the message starts
        QTest::newRow("onto an empty server") << "empty" << "The buildings of own.mdb were copied onto the server: ";
        QTest::newRow("onto a server holding buildings")
            << "holding" << "The target database already holds buildings. Nothing was copied.";
        QTest::newRow("cancelled in its progress window") << "cancelled" << "The copy was cancelled. Nothing was copied.";
    }
    void fileIsCopiedOntoAServer()
    {
        // Runs only when the test cluster is there.
        if (!testsupport::suiteOnServer())
            QSKIP("needs the test cluster");
        QFETCH(QString, server);
        QFETCH(QString, said);
        const QString file = fx->path("own.mdb");
        // A fresh file of its own, so the buildings copied are only the two added below.
        db::createBuildingDatabase(file);
        app::session().DatabasePath = file;
        showScreen();
        addThroughScreen("Oak Court");
        addThroughScreen("Elm Row");
        QString name;
        // The fresh server database's address is returned and its name written into name for the
        // dialog's boxes.
        const QString address = testsupport::freshServerDatabase(&name);
        // Only the ID and name of each Main row are compared between file and server.
        const auto mainOf = [](const QString &database) {
            QList<QStringList> rows;
            for (const QStringList &row : tableRows(database, db::kMainTable))
                rows << row.mid(0, 2);
            return rows;
        };
        // For an empty or cancelled copy the server must keep only its hint row.
        QList<QStringList> before{{"1", "Add Location"}};
        if (server == QLatin1String("holding")) {
            // Copied beforehand, so the server already holds the file's three rows when the
            // dialog's copy runs.
            QVERIFY(db::copyDatabase(file, address).rows > 0);
            before = mainOf(file);
            QCOMPARE(before.size(), 3);
        }

        screen()->findChild<QAction *>("mnuFileOpenServer")->trigger();
        settle();
        app::Screen *dialog = app::screens().find(app::ScreenId::ServerDatabase);
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>("txtHost")->setText(testsupport::serverSocketFolder());
        dialog->findChild<QLineEdit *>("txtPort")->setText("5432");
        dialog->findChild<QLineEdit *>("txtDatabase")->setText(name);
        dialog->findChild<QLineEdit *>("txtUser")->setText("tarvix");
        // The progress window from the first step on, with Cancel pressed there.
        qputenv("TARVIX_TEST_PROGRESS_AFTER_MS", "0");
        // The guard unsets the variable however the test leaves, so later tests get the usual
        // delay.
        const auto usual = qScopeGuard([] { qunsetenv("TARVIX_TEST_PROGRESS_AFTER_MS"); });
        QString shown;
        QTimer look;
        // A zero-interval timer looks for the visible progress window on each pass of the event
        // loop, records its title once and, when the row asks for it, presses its Cancel.
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmProgress") && w->isVisible()) {
                    look.stop();
                    shown = w->windowTitle();
                    if (server == QLatin1String("cancelled"))
                        QTest::mouseClick(w->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
                }
        });
        look.start(0);
        QPushButton *copy = dialog->findChild<QPushButton *>("cmdCopy");
        QVERIFY(copy->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton);
        settle();
        QVERIFY2(fx->seam.lastText().startsWith(said), qPrintable(fx->seam.lastText()));
        // Onto a server holding buildings the copy is refused before any progress window appears.
        QCOMPARE(shown, server == QLatin1String("holding") ? QString() : QStringLiteral("Copying to the server"));
        // Whatever the copy did, the file stays the database in use and the server window stays
        // open.
        QCOMPARE(app::session().DatabasePath, file);
        QVERIFY(app::screens().find(app::ScreenId::ServerDatabase));
        if (server == QLatin1String("empty")) {
            QCOMPARE(mainOf(address), mainOf(file));
            QCOMPARE(tableRows(address, "Settings:Elm Row"), tableRows(file, "Settings:Elm Row"));
            // Open then makes it the database in use, where there is nothing more to copy.
            QTest::mouseClick(dialog->findChild<QPushButton *>("cmdOpen"), Qt::LeftButton);
            settle();
            QCOMPARE(app::session().DatabasePath, address);
            screen()->findChild<QAction *>("mnuFileOpenServer")->trigger();
            settle();
            // With the server itself in use there is nothing to copy, so Copy is disabled.
            QVERIFY(!app::screens().find(app::ScreenId::ServerDatabase)->findChild<QPushButton *>("cmdCopy")->isEnabled());
        } else {
            // A refused or cancelled copy leaves the server's Main as it was.
            QCOMPARE(mainOf(address), before);
        }
    }

    // File > Open Server Database on a real server, as a role that must give
    // its password: a refused open changes nothing and never shows the
    // password; an open one becomes the database in use and the next
    // start's, and the password is written nowhere.
    void serverDatabaseIsOpenedFromTheFileMenu()
    {
        if (!testsupport::suiteOnServer())
            QSKIP("needs the test cluster");
        showScreen();
        const QString before = app::session().DatabasePath;
        const QString password = QStringLiteral("s3cret-Word");
        const QString role = QStringLiteral("tarvix_password");
        // The process number keeps the database name apart from other runs on the same cluster.
        const QString name = QStringLiteral("signed_%1").arg(QCoreApplication::applicationPid());
        {
            testsupport::Admin admin(QStringLiteral("postgres"));
            // The role is made only if missing, so it is reused across runs.
            if (admin.value(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = '%1'").arg(role)) == "0")
                admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password));
            admin.exec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, role));
        }
        // The expected address is built from role, socket folder, port and name, with no password.
        const QString address = db::serverAddressText({role, testsupport::serverSocketFolder(), 5432, name});

        screen()->findChild<QAction *>("mnuFileOpenServer")->trigger();
        settle();
        app::Screen *dialog = app::screens().find(app::ScreenId::ServerDatabase);
        QVERIFY(dialog);
        const auto field = [&](const char *box) { return dialog->findChild<QLineEdit *>(box); };
        const auto fill = [&](const QString &typed) {
            field("txtHost")->setText(testsupport::serverSocketFolder());
            field("txtPort")->setText("5432");
            field("txtDatabase")->setText(name);
            field("txtUser")->setText(role);
            field("txtPassword")->setText(typed);
            QTest::mouseClick(dialog->findChild<QPushButton *>("cmdOpen"), Qt::LeftButton);
            settle();
        };
        // Both an empty and a wrong password are refused, each leaving the session, the window and
        // the remembered database unchanged.
        for (const QString &wrong : {QString(), QStringLiteral("not-it")}) {
            fill(wrong);
            QVERIFY2(fx->seam.lastText().startsWith("The server database could not be opened: "),
                     qPrintable(fx->seam.lastText()));
            // The refusal never repeats the typed password.
            QVERIFY(wrong.isEmpty() || !fx->seam.lastText().contains(wrong));
            QCOMPARE(app::session().DatabasePath, before);
            QVERIFY(app::screens().find(app::ScreenId::ServerDatabase));
            QCOMPARE(app::rememberedDatabase(fx->folder()), QString());
        }

        fill(password);
        // A successful open closes the server window and makes the server the database in use.
        QVERIFY(!app::screens().find(app::ScreenId::ServerDatabase));
        QCOMPARE(app::session().DatabasePath, address);
        QCOMPARE(listed(), (QStringList{"Add Location"}));
        // The open set the new database up: its schema table holds one row.
        QCOMPARE(testsupport::Admin(name).value(QStringLiteral("SELECT COUNT(*) FROM tarvix_schema")), QStringLiteral("1"));
        addThroughScreen("Harbour View");
        QCOMPARE(listed(), (QStringList{"Harbour View"}));
        // The server is remembered for the next start, and databaseToOpen with no choice picks it.
        QCOMPARE(app::rememberedDatabase(fx->folder()), address);
        QCOMPARE(app::databaseToOpen(fx->folder(), QString()), address);
        // Every file in the app folder is read whole and searched for the password's bytes.
        for (const QString &file : QDir(fx->folder()).entryList(QDir::Files)) {
            QFile written(fx->path(file));
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY2(!written.readAll().contains(password.toUtf8()), qPrintable(file));
        }

        // Opened again, it shows the server in use; a file chosen later is
        // for this run, and the next start goes back to the folder's file.
        screen()->findChild<QAction *>("mnuFileOpenServer")->trigger();
        settle();
        dialog = app::screens().find(app::ScreenId::ServerDatabase);
        QCOMPARE(field("txtDatabase")->text(), name);
        QCOMPARE(field("txtUser")->text(), role);
        // Reopened, the boxes show the server in use but the password box is empty.
        QCOMPARE(field("txtPassword")->text(), QString());
        QTest::mouseClick(dialog->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
        settle();
        // The seam's next file choice is the earlier file, so File > Open switches back to it for
        // this run.
        fx->seam.fileChoices.enqueue({before, false});
        screen()->findChild<QAction *>("mnuFileOpen")->trigger();
        settle();
        QCOMPARE(app::session().DatabasePath, before);
        // The next start goes back to the folder's default file, not the server.
        QCOMPARE(app::databaseToOpen(fx->folder(), QString()), app::defaultDatabasePath(fx->folder()));
    }

    // Office staff signed in with a role that may only read: the list and
    // every building show as ever; a change is refused as read-only and the
    // screen stays.
    void aReaderSeesEverythingAndChangesNothing()
    {
        if (!testsupport::suiteOnServer())
            QSKIP("needs the test cluster");
        fx->addBuilding("Oak Court");
        // The session here points at a server, so the owner's host, port and database are read
        // from its address.
        const db::ServerAddress owner = *db::parseServerAddress(app::session().DatabasePath);
        const QString reader = QStringLiteral("reader_%1").arg(QCoreApplication::applicationPid());
        {
            testsupport::Admin admin(owner.database);
            // The reader role is granted SELECT only.
            admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(reader));
            admin.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(reader));
        }
        // Open connections are closed before the session switches to the reader's address, and
        // again at the end.
        db::Database::closeAll();
        app::session().DatabasePath = db::serverAddressText({reader, owner.host, owner.port, owner.database});
        // Main as the reader sees it, kept to check that no refused change wrote anything.
        const QList<QStringList> before = tableRows(app::session().DatabasePath, db::kMainTable);
        showScreen();
        QCOMPARE(listed(), (QStringList{"Oak Court"}));
        QCOMPARE(box("txtName")->text(), QStringLiteral("Oak Court"));

        // Adding is refused as read-only and the screen stays.
        addThroughScreen("Elm");
        QCOMPARE(fx->seam.lastText(), QStringLiteral("This database is read-only for you"));
        QVERIFY(app::screens().find(app::ScreenId::BldgSelect));
        QCOMPARE(listed(), (QStringList{"Oak Court"}));
        // The building is selected again before Modify.
        list()->setCurrentRow(0);
        settle();
        click("cmdModify");
        box("txtAddress")->setText("2 Elm St");
        click("cmdApply");
        QCOMPARE(fx->seam.lastText(), QStringLiteral("This database is read-only for you"));
        QCOMPARE(tableRows(app::session().DatabasePath, db::kMainTable), before);
        click("cmdNext"); // on to the building's tenant list, read as ever
        QCOMPARE(NextScreen::loads, 1);
        db::Database::closeAll();
    }

    void fileOpenSwitchesDatabases()
    {
        showScreen();
        // The other file gets Harbour View while the session points at it, then the session goes
        // back to the default file.
        const QString other = fx->path("other.mdb");
        db::createBuildingDatabase(other);
        app::session().DatabasePath = other;
        fx->addBuilding("Harbour View");
        app::session().DatabasePath = app::defaultDatabasePath(fx->folder());

        QAction *open = screen()->findChild<QAction *>("mnuFileOpen");
        open->trigger(); // cancelled: nothing changes
        settle();
        QCOMPARE(listed(), (QStringList{"Add Location"}));
        // The filter is passed to the seam in the pipe-separated form with description and pattern
        // pairs.
        QCOMPARE(fx->seam.fileRequests[0].filter, QStringLiteral("Database Files (*.mdb)|*.mdb|All Files (*.*)|*.*"));

        fx->seam.fileChoices.enqueue({other, false});
        screen()->findChild<QAction *>("mnuFileOpen")->trigger();
        settle();
        QCOMPARE(app::session().DatabasePath, other);
        QCOMPARE(listed(), (QStringList{"Harbour View"}));

        // An empty choice ends the program with its message.
        fx->seam.fileChoices.enqueue({QString(), true});
        screen()->findChild<QAction *>("mnuFileOpen")->trigger();
        QCOMPARE(fx->seam.lastText(), QStringLiteral("You Must Select A DataBase!"));
        QVERIFY(fx->seam.ended);
    }

    // A file of the earlier layout chosen with File > Open is upgraded in its
    // window: cancelled, it is as it was and the database in use stays.
    void fileOpenUpgradesAnEarlierFileInItsWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("let it finish") << false;
        QTest::newRow("cancelled") << true;
    }
    void fileOpenUpgradesAnEarlierFileInItsWindow()
    {
        QFETCH(bool, cancel);
        showScreen();
        const QString before = app::session().DatabasePath;
        const QString earlier = fx->path("earlier.mdb");
        // The earlier-layout file is copied and made owner-only readable and writable, so the
        // upgrade can write it.
        QVERIFY(QFile::copy(QStringLiteral(OLD_LAYOUT_FILE), earlier));
        QVERIFY(QFile::setPermissions(earlier, QFile::ReadOwner | QFile::WriteOwner));
        QFile original(earlier);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The bytes are kept to check that a cancelled upgrade leaves the file as it was.
        const QByteArray bytes = original.readAll();
        original.close();
        qputenv("TARVIX_TEST_PROGRESS_AFTER_MS", "0"); // this small file upgrades in less than half a second
        const auto usual = qScopeGuard([] { qunsetenv("TARVIX_TEST_PROGRESS_AFTER_MS"); });
        QString shown;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmProgress") && w->isVisible()) {
                    look.stop();
                    shown = w->windowTitle();
                    // Escape on the progress window cancels the upgrade.
                    if (cancel)
                        QTest::keyClick(w, Qt::Key_Escape);
                }
        });
        look.start(0);
        fx->seam.fileChoices.enqueue({earlier, false});
        screen()->findChild<QAction *>("mnuFileOpen")->trigger();
        settle();
        QCOMPARE(shown, QStringLiteral("Upgrading the database"));
        QVERIFY(!fx->seam.ended);
        if (cancel) {
            QCOMPARE(fx->seam.texts(), QStringList{"The upgrade was cancelled. The database was left unchanged."});
            QCOMPARE(app::session().DatabasePath, before);
            QVERIFY(original.open(QIODevice::ReadOnly));
            QCOMPARE(original.readAll(), bytes);
            // A cancelled upgrade leaves no before-upgrade copy next to the file.
            QVERIFY(!QFile::exists(earlier + db::kBeforeUpgradeSuffix));
        } else {
            QVERIFY(fx->seam.messages.isEmpty());
            // A finished upgrade makes the file the database in use, with its buildings listed and
            // no message shown.
            QCOMPARE(app::session().DatabasePath, earlier);
            QVERIFY(listed().contains("Oak Court"));
        }
    }
};

int runBuildingScreenTest(int argc, char **argv)
{
    BuildingScreenTest test;
    // The result is added to the rules test's in main, so any failure gives a non-zero exit
    // status.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmbldgselect.moc"
