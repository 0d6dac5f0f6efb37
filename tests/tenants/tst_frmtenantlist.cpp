// The tenant list screen on real widgets, offscreen, over a real database file
// in a temporary application folder; the scripted seam answers and records.
#include "app/sessionstate.h"
#include "buildings/buildingstore.h"
#include "buildings/frmbldgselect.h"
#include "db/buildingtables.h"
#include "db/database.h"
#include "db/recordset.h"
#include "link/frmconnect.h"
#include "link/frmnotfound.h"
#include "link/timeouts.h"
#include "sim/simulator.h"
#include "tenants/frmtenantlist.h"
#include "tenants/tenantline.h"
#include "support/testserver.h"
#include "ui/scriptedseam.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QFontMetricsF>
#include <QTest>

#include <memory>

using app::ScreenId;
using tenants::frmTenantList;
using Rows = QList<QStringList>;

namespace {

// The one building every case works on. writeTenants and tableRows open its tenant table by this
// same name.
const QString kBuilding = QStringLiteral("Oak Court");
// The message the phone box gives for a key outside its set, once for each refused key.
const QString kPhoneKeys = QStringLiteral(
    "Phone number entries must be 0 - 9, *, #, C or comma. If the entry is C, it must be the first digit entered");

// The row for location id, e.g. tenant(7) is 7, Tenant7, 107, 555-0100, 1234. Every row shares the
// phone and the code, which the shared-code case relies on.
QStringList tenant(int id, const QString &name = QStringLiteral("Tenant"))
{
    return {QString::number(id), name + QString::number(id), QString::number(100 + id), QStringLiteral("555-0100"),
            QStringLiteral("1234")};
}

// Locations 1 to count in order; tenantsUpTo(0) is empty.
Rows tenantsUpTo(int count)
{
    Rows rows;
    for (int id = 1; id <= count; ++id)
        rows << tenant(id);
    return rows;
}

} // namespace

// init gives each case a fresh folder, session and database with the building added. cleanup lets
// queued screen work run before the screens, link, connections and folder go.
class TenantListScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newBuildingShowsHintRowUntilClearThenApplyMakesTenantOne();
    void controlsCarryTheirCaptions();
    void addTenantStopsAt250_data();
    void addTenantStopsAt250();
    void phoneRuleFollowsLocation_data();
    void phoneRuleFollowsLocation();
    void boxRules_data();
    void boxRules();
    void pastedTextMeetsTheLengthRules();
    void selectingALineFillsTheBoxes_data();
    void selectingALineFillsTheBoxes();
    void applyStoresPlaceholders_data();
    void applyStoresPlaceholders();
    void refusedApplyLeavesTableAndKeepsTrimmedBoxes();
    void newLocationSurvivesAListClick();
    void appliedTenantStaysSelectedAndASharedCodeIsNamed();
    void applyRefusesWhenTheTableChangedUnderTheScreen_data();
    void applyRefusesWhenTheTableChangedUnderTheScreen();
    void oddTablesNeverCrash_data();
    void oddTablesNeverCrash();
    void missingTableEndsTheProgram();
    void connectedCaptionsAndDisconnect();
    void disconnectEndsTheSessionAndKeepsTheList();
    void exitWhileConnectedEndsTheSession_data();
    void exitWhileConnectedEndsTheSession();
    void buildingNextOpensTheListAndBackReturns();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();

private:
    QString databasePath() const { return m_database; }
    // An empty building database: a file in the case's folder, or on the test
    // cluster a fresh server database.
    void makeEmptyDatabase();
    void writeTenants(const QList<QVariantList> &rows);
    void writeTenants(const Rows &rows);
    Rows tableRows();
    frmTenantList *showScreen();
    frmTenantList *reloaded(frmTenantList *old);
    void activate();
    void connectThroughSimulator();
    template <class T> T *control(const QString &name) const;
    QLineEdit *box(const QString &name) const { return control<QLineEdit>(name); }
    QPushButton *button(const QString &name) const { return control<QPushButton>(name); }
    QListWidget *list() const { return control<QListWidget>(QStringLiteral("lstTenantList")); }
    void clickLine(int row);
    void typeInto(const QString &boxName, const QString &text);
    void typeWithFocusAway(const QString &boxName, const QString &text);

    // Made only by connectThroughSimulator, and reset in cleanup before the database connections
    // close.
    std::unique_ptr<sim::Simulator> m_simulator;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    std::unique_ptr<ui::ScriptedSeam> m_seam;
    // A QPointer because Apply and reloads delete the screen; reloaded() repoints it at the screen
    // made in its place.
    QPointer<frmTenantList> m_screen;
};

// Set once for the whole run, before any case, so connection waits take a tenth of their usual
// time.
void TenantListScreenTest::initTestCase() { comm::setTimeoutScaleForTests(0.1); }

void TenantListScreenTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_seam = std::make_unique<ui::ScriptedSeam>();
    // The session is reset before the database is made, so DatabasePath and BuildingName set below
    // are the only values a case starts with.
    app::resetSession();
    makeEmptyDatabase();
    auto database = db::Database::open(databasePath());
    auto main = database->openRecordset(db::kMainTable);
    // Adds the building through the same store call the building screen uses; the first case shows
    // that its tenant table then holds only the hint row.
    buildings::addBuilding(*database, *main, {kBuilding, "1 Oak Street", "555-0199", "250", "Pat", "555-0198"});
    app::SessionState &s = app::session();
    s.DatabasePath = databasePath();
    s.BuildingName = kBuilding;
    // Only these four screens can be made here; ids with no registered factory are the screens
    // that the settings and special codes buttons cannot open.
    app::screens().registerScreen(ScreenId::TenantList, [] { return new frmTenantList; });
    app::screens().registerScreen(ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
    app::screens().registerScreen(ScreenId::Connect, [] { return new comm::frmConnect; });
    app::screens().registerScreen(ScreenId::NotFound, [] { return new comm::frmNotFound; });
}

void TenantListScreenTest::makeEmptyDatabase()
{
    // Both branches leave an empty building database at m_database; oddTablesNeverCrash calls this
    // again, after closeAll, to start over.
    if (testsupport::suiteOnServer()) {
        m_database = testsupport::freshServerDatabase();
        db::Database::open(m_database);
        return;
    }
    m_database = m_dir->filePath(QStringLiteral("TarvixRemote.mdb"));
    // Removes the file that init made at the same path when a case rebuilds its database, so
    // creation starts from nothing.
    QFile::remove(m_database);
    db::createBuildingDatabase(m_database);
}

void TenantListScreenTest::cleanup()
{
    // A reload still queued by a failed case runs here, not in the next case.
    QCoreApplication::processEvents();
    // Runs deferred deletions of screens posted during the case before the registry is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The simulator stops before the connections close and the session resets. The folder goes
    // last, after every database in it is closed.
    app::screens().reset();
    m_simulator.reset();
    db::Database::closeAll();
    app::resetSession();
    m_seam.reset();
    m_dir.reset();
}

void TenantListScreenTest::writeTenants(const QList<QVariantList> &rows)
{
    auto database = db::Database::open(databasePath());
    // The clearing and all the inserts are committed as one transaction.
    db::Transaction transaction(*database);
    auto table = database->openRecordset(kBuilding);
    // Clears every row first, hint row included, so the table ends up holding exactly rows.
    for (table->moveFirst(); !table->eof(); table->moveNext())
        table->deleteCurrent();
    for (const QVariantList &row : rows) {
        table->addNew();
        // Values go in by column position, so the value list must follow the table's column order;
        // a shorter row sets only the first columns.
        for (int column = 0; column < row.size(); ++column)
            table->setValue(column, row[column]);
        table->update();
    }
    transaction.commit();
}

void TenantListScreenTest::writeTenants(const Rows &rows)
{
    QList<QVariantList> values;
    // Each text becomes a string QVariant, so rows written this way store no NULLs.
    for (const QStringList &row : rows)
        values << QVariantList(row.begin(), row.end());
    writeTenants(values);
}

// Every row as stored, NULL shown as "<null>".
Rows TenantListScreenTest::tableRows()
{
    auto table = db::Database::open(databasePath())->openRecordset(kBuilding);
    Rows rows;
    for (table->moveFirst(); !table->eof(); table->moveNext()) {
        QStringList row;
        // Columns are counted from the table itself, so tables with more or fewer columns than
        // five are read in full.
        for (int column = 0; column < table->columnCount(); ++column)
            row << (table->value(column).isNull() ? QStringLiteral("<null>") : table->text(column));
        rows << row;
    }
    return rows;
}

frmTenantList *TenantListScreenTest::showScreen()
{
    // show() gives null when the screen cannot come up (no tenant table); activate then does
    // nothing and the null reaches the case.
    m_screen = qobject_cast<frmTenantList *>(app::screens().show(ScreenId::TenantList));
    activate();
    return m_screen;
}

frmTenantList *TenantListScreenTest::reloaded(frmTenantList *old)
{
    QPointer<frmTenantList> gone(old);
    // Apply and reload delete the old screen and make the new one from the event loop. QTRY_VERIFY
    // returns on failure, so it sits in a lambda: the case is marked failed and this helper still
    // finishes.
    [&] { QTRY_VERIFY(gone.isNull() && app::screens().find(ScreenId::TenantList)); }();
    m_screen = app::screens().find<frmTenantList>(ScreenId::TenantList);
    activate();
    return m_screen;
}

// Focus only moves inside the active window.
void TenantListScreenTest::activate()
{
    if (!m_screen)
        return;
    QApplication::setActiveWindow(m_screen);
    // Waits until the window system reports the window active, so later focus checks see real
    // focus.
    [&] { QVERIFY(QTest::qWaitForWindowActive(m_screen)); }();
}

template <class T> T *TenantListScreenTest::control(const QString &name) const
{
    // A missing control stops the whole run with qFatal rather than failing one case, since every
    // caller dereferences the result.
    T *found = m_screen ? m_screen->findChild<T *>(name) : nullptr;
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void TenantListScreenTest::clickLine(int row)
{
    QListWidgetItem *item = list()->item(row);
    // Scrolling first brings far lines such as location 100 into the viewport, where
    // visualItemRect gives a place that can be clicked.
    list()->scrollToItem(item);
    // The click goes to the viewport as a mouse's would, so selection runs through the list's own
    // handling.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
}

void TenantListScreenTest::typeInto(const QString &boxName, const QString &text)
{
    QLineEdit *target = box(boxName);
    target->setFocus();
    // The keys go to the box as typed keys, one at a time, so the box's per-key rules apply as
    // they do for a person.
    QTest::keyClicks(target, text);
}

// Typed while another control has the focus, so that only a rule's message can bring it back.
void TenantListScreenTest::typeWithFocusAway(const QString &boxName, const QString &text)
{
    // The case then compares the box's focus with whether any message came.
    button("cmdExit")->setFocus();
    QTest::keyClicks(box(boxName), text);
}

void TenantListScreenTest::newBuildingShowsHintRowUntilClearThenApplyMakesTenantOne()
{
    frmTenantList *screen = showScreen();
    QVERIFY(screen);
    QCOMPARE(app::session().CurrentScreen, QStringLiteral("TenantList"));
    // A new building counts its hint row as one record.
    QCOMPARE(app::session().RecordCount, 1);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->text(), tenants::TenantListLine({"1", "click on Clear", "button",
                                                               "to start entering names", "below"}));
    // The hint row is selected on arrival and fills the boxes, so the unit box shows its third
    // field.
    QCOMPARE(box("txtUnitNumber")->text(), QStringLiteral("button"));
    // With only the hint row, adding, applying and connecting stay off until Clear is pressed.
    QVERIFY(!button("cmdAddTenant")->isEnabled());
    QVERIFY(!button("cmdApply")->isEnabled());
    QVERIFY(!button("cmdConnect")->isEnabled());

    QTest::mouseClick(button("cmdClear"), Qt::LeftButton);
    QVERIFY(button("cmdApply")->isEnabled());
    // Clear offers location 1 for the tenant that will replace the hint row, with the other boxes
    // empty.
    QCOMPARE(box("txtID")->text(), QStringLiteral("1"));
    for (const char *name : {"txtName", "txtUnitNumber", "txtPhoneNumber", "txtAccessCode"})
        QVERIFY2(box(name)->text().isEmpty(), name);
    // The focus arrives from the event loop after the click, so the check retries.
    QTRY_VERIFY(box("txtName")->hasFocus());

    typeInto("txtName", "Smith");
    typeInto("txtUnitNumber", "101");
    typeInto("txtPhoneNumber", "555-1234");
    typeInto("txtAccessCode", "2468");
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    // Apply replaces the screen; the old pointer must not be used after this.
    screen = reloaded(screen);
    // The hint row is gone: location 1 now holds exactly what was typed.
    QCOMPARE(tableRows(), (Rows{{"1", "Smith", "101", "555-1234", "2468"}}));
    QCOMPARE(list()->item(0)->text(), tenants::TenantListLine({"1", "Smith", "101", "555-1234", "2468"}));
    QVERIFY(button("cmdAddTenant")->isEnabled());
    QVERIFY(button("cmdApply")->isEnabled());
    QVERIFY(button("cmdConnect")->isEnabled());
    QVERIFY(m_seam->messages.isEmpty());
}

void TenantListScreenTest::controlsCarryTheirCaptions()
{
    writeTenants(tenantsUpTo(2));
    frmTenantList *screen = showScreen();
    QCOMPARE(screen->windowTitle(), QStringLiteral("Tenant List"));
    const std::pair<const char *, const char *> labels[] = {
        {"lblLocation", "Location:"}, {"lblLocationInfo", "Oak Court"}, {"lblID", "Loc"}, {"lblName", "Name"},
        {"lblUnitNumber", "Unit Number"}, {"lblAccessCode", "Entry Code"}, {"lblPhoneNumber", "Phone Number"},
        {"lblID2", "Loc"}, {"lblName2", "Name"}, {"lblUnitNumber2", "Unit"}, {"lblPhoneNumber2", "Phone Number"},
        {"lblAccessCode2", "Entry Code"}, {"lblConnected", "Connected"}};
    for (const auto &[name, text] : labels)
        QCOMPARE(control<QLabel>(name)->text(), QString::fromUtf8(text));
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdAddTenant", "Add Tenant"}, {"cmdApply", "Apply"}, {"cmdClear", "Clear"}, {"cmdConnect", "Connect"},
        {"cmdSettings", "Settings"}, {"cmdSpecialCodes", "Special Codes"}, {"cmdBack", "Back"}, {"cmdExit", "Exit"}};
    for (const auto &[name, text] : buttons)
        QCOMPARE(button(name)->text(), QString::fromUtf8(text));
    const std::pair<const char *, const char *> menus[] = {
        {"mnuFileOpen", "&Open"}, {"mnuFileSave", "&Save"}, {"mnuFileSaveAs", "&Save As"},
        {"mnuFilePrint", "&Print"}, {"mnuFileExit", "&Exit"}, {"mnuHelpAbout", "&About"}, {"mnuHelpHelp", "&Help"}};
    for (const auto &[name, text] : menus)
        QCOMPARE(control<QAction>(name)->text(), QString::fromUtf8(text));
    QCOMPARE(control<QWidget>("fraModify")->property("title").toString(), QStringLiteral("Modify"));
    // The columns line up: a column starts at the same place whatever the letters before it.
    const QFontMetricsF metrics(list()->font());
    // Equal widths for narrow and wide letters of the same count mean that the list font gives
    // every character the same advance.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1    iiiiiiiiii  ll.  ")),
             metrics.horizontalAdvance(QStringLiteral("2    WWWWWWWWWW  MM@  ")));
    QVERIFY(box("txtID")->isReadOnly());
    // The second name label's buddy is the name box.
    QCOMPARE(control<QLabel>("lblName2")->buddy(), box("txtName"));
    // The delay timer is idle on a fresh screen; 250 ms is the interval it runs for once
    // Disconnect starts it.
    QVERIFY(!screen->tmrDelay2->isActive());
    QCOMPARE(screen->tmrDelay2->interval(), 250);
}

void TenantListScreenTest::addTenantStopsAt250_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("offered");
    // Location 250 is the last one offered. At 250 rows, or more in a table written elsewhere, Add
    // Tenant refuses.
    QTest::newRow("249 offer location 250") << 249 << "250";
    QTest::newRow("250 are full") << 250 << "";
    QTest::newRow("251 of an odd table are full") << 251 << "";
}

void TenantListScreenTest::addTenantStopsAt250()
{
    QFETCH(int, rows);
    QFETCH(QString, offered);
    writeTenants(tenantsUpTo(rows));
    showScreen();
    QCOMPARE(list()->count(), rows);
    QCOMPARE(int(app::session().RecordCount), rows);
    QTest::mouseClick(button("cmdAddTenant"), Qt::LeftButton);
    // On refusal the boxes keep the first line's values, which were selected when the screen
    // opened, and Add Tenant stays on.
    if (offered.isEmpty()) {
        QCOMPARE(m_seam->texts(), QStringList{"There are already 250 tenant records and the memory is full"});
        QCOMPARE(box("txtID")->text(), QStringLiteral("1"));
        QCOMPARE(box("txtName")->text(), QStringLiteral("Tenant1"));
        QVERIFY(button("cmdAddTenant")->isEnabled());
        return;
    }
    QVERIFY(m_seam->messages.isEmpty());
    QCOMPARE(box("txtID")->text(), offered);
    QVERIFY(box("txtName")->text().isEmpty());
    QVERIFY(box("txtAccessCode")->text().isEmpty());
    // Add Tenant turns itself off while a new location is pending.
    QVERIFY(!button("cmdAddTenant")->isEnabled());
    QTRY_VERIFY(box("txtName")->hasFocus());

    typeInto("txtName", "Last");
    typeInto("txtUnitNumber", "PH");
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    reloaded(m_screen);
    // A phone and a code left empty are stored as placeholders of eight and six dashes.
    QCOMPARE(tableRows().last(), (QStringList{offered, "Last", "PH", "--------", "------"}));
    QCOMPARE(int(app::session().RecordCount), 250);
}

void TenantListScreenTest::phoneRuleFollowsLocation_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("messages");
    const QString sixteen = QStringLiteral("This phone number cannot be more than 16 digits");
    const QString thirtyTwo = QStringLiteral("This phone number cannot be more than 32 digits");
    const QString digits = QStringLiteral("1234567890123456");
    // The limit depends on the location: 16 digits at location 3, 32 at location 2, and location 1
    // still takes 17.
    QTest::newRow("16 digits fit location 3") << 3 << digits << digits << QStringList{};
    QTest::newRow("17th counted at location 3 cut") << 3 << digits + "7" << digits << QStringList{sixteen};
    QTest::newRow("32 digits fit location 2") << 2 << digits + digits << digits + digits << QStringList{};
    QTest::newRow("33rd at location 2 cut") << 2 << digits + digits + "9" << digits + digits
                                             << QStringList{thirtyTwo};
    QTest::newRow("17 digits fit location 1") << 1 << digits + "7" << digits + "7" << QStringList{};
    // The overflow check counts only digits, but the cut keeps the first 16 characters. So 17
    // digits with dashes keep 1-2-3-4-5-6-7-8-, while 16 digits with seven dashes stay whole.
    QTest::newRow("dashes not counted, kept by the cut")
        << 3 << "1-2-3-4-5-6-7-8-9-0-1-2-3-4-5-6-7" << "1-2-3-4-5-6-7-8-" << QStringList{sixteen};
    QTest::newRow("dashes alone never overflow") << 3 << "12-34-56-78-90-12-34-56" << "12-34-56-78-90-12-34-56"
                                                 << QStringList{};
    // C is taken only as the first key; the rest of the row shows that the star, the hash and the
    // comma pass.
    QTest::newRow("C first taken") << 3 << "C5*#," << "C5*#," << QStringList{};
    QTest::newRow("C later refused") << 3 << "5C" << "5" << QStringList{kPhoneKeys};
    // Each refused key gives its own message: the letter and the blank make two.
    QTest::newRow("letter and blank refused") << 3 << "1a 2" << "12" << QStringList{kPhoneKeys, kPhoneKeys};
}

void TenantListScreenTest::phoneRuleFollowsLocation()
{
    QFETCH(int, location);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QStringList, messages);
    writeTenants(tenantsUpTo(3));
    showScreen();
    // Lines are zero-based and the rows are written in order, so location n is line n-1.
    clickLine(location - 1);
    QCOMPARE(box("txtID")->text(), QString::number(location));
    box("txtPhoneNumber")->clear();
    typeWithFocusAway("txtPhoneNumber", typed);
    QCOMPARE(box("txtPhoneNumber")->text(), kept);
    QCOMPARE(m_seam->texts(), messages);
    // The box holds the focus only if a message put it back there.
    QCOMPARE(box("txtPhoneNumber")->hasFocus(), !messages.isEmpty());
}

void TenantListScreenTest::boxRules_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("messages");
    const QString code = QStringLiteral("The Access Code must be from 4 to 6 digits");
    QTest::newRow("name of 20 fits") << "txtName" << "Abcdefghijklmnopqrst" << "Abcdefghijklmnopqrst" << QStringList{};
    // The 21st key is dropped and brings one message; the earlier 20 stay.
    QTest::newRow("21st name character cut") << "txtName" << "Abcdefghijklmnopqrstu" << "Abcdefghijklmnopqrst"
                                             << QStringList{"The Name entry cannot be more than 20 characters"};
    QTest::newRow("name takes any key") << "txtName" << "O'Neil \"J\" 50%" << "O'Neil \"J\" 50%" << QStringList{};
    QTest::newRow("7th unit character cut") << "txtUnitNumber" << "12345-A" << "12345-"
                                            << QStringList{"The Unit Number cannot be more than 6 characters"};
    // The code box cuts at six digits, while too few digits are left for Apply to refuse.
    QTest::newRow("7th code digit cut") << "txtAccessCode" << "1234567" << "123456" << QStringList{code};
    QTest::newRow("letter in the code refused") << "txtAccessCode" << "12x3" << "123"
                                                << QStringList{"Access code entries must be 0 - 9"};
}

void TenantListScreenTest::boxRules()
{
    QFETCH(QString, boxName);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QStringList, messages);
    writeTenants(tenantsUpTo(1));
    showScreen();
    box(boxName)->clear();
    typeWithFocusAway(boxName, typed);
    QCOMPARE(box(boxName)->text(), kept);
    QCOMPARE(m_seam->texts(), messages);
    QCOMPARE(box(boxName)->hasFocus(), !messages.isEmpty());
    // Backspace after a refusal removes one character and brings no new message, so a refused
    // state does not stick.
    QTest::keyClick(box(boxName), Qt::Key_Backspace);
    QCOMPARE(box(boxName)->text(), kept.chopped(1));
    QCOMPARE(m_seam->messages.size(), messages.size());
}

void TenantListScreenTest::pastedTextMeetsTheLengthRules()
{
    writeTenants(tenantsUpTo(3));
    showScreen();
    // Location 3 has the 16-digit phone rule.
    clickLine(2);
    box("txtPhoneNumber")->clear();
    // Eighteen digits pasted at once are cut as typed ones are: the first 16 characters, with one
    // message.
    QApplication::clipboard()->setText(QStringLiteral("555-123-4567-8901-2345"));
    box("txtPhoneNumber")->setFocus();
    QTest::keyClick(box("txtPhoneNumber"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box("txtPhoneNumber")->text(), QStringLiteral("555-123-4567-890"));
    QCOMPARE(m_seam->texts(), QStringList{"This phone number cannot be more than 16 digits"});

    m_seam->clear();
    box("txtName")->clear();
    // Å, Ø and 李 each count as one character, so 20 characters end at the 1 of 100%.
    QApplication::clipboard()->setText(QStringLiteral("\u00c5sa \u00d8rsted-\u674e \"Big\" 100% Corp"));
    box("txtName")->setFocus();
    QTest::keyClick(box("txtName"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box("txtName")->text(), QStringLiteral("\u00c5sa \u00d8rsted-\u674e \"Big\" 1"));
    QCOMPARE(m_seam->texts(), QStringList{"The Name entry cannot be more than 20 characters"});
}

void TenantListScreenTest::selectingALineFillsTheBoxes_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("nameFocused");
    QTest::newRow("location 7") << 6 << QStringList{"7", "Tenant7", "107", "555-0100", "1234"} << false;
    QTest::newRow("location 10") << 9 << QStringList{"10", "Tenant10", "110", "555-0100", "1234"} << false;
    QTest::newRow("location 100") << 99 << QStringList{"100", "Tenant100", "200", "555-0100", "1234"} << false;
    // Placeholder fields show as empty boxes. A line whose name is the placeholder puts the focus
    // in the name box, and a named tenant leaves it where it was.
    QTest::newRow("vacant unit") << 1 << QStringList{"2", "", "14B", "", ""} << true;
    QTest::newRow("removed tenant and unit") << 2 << QStringList{"3", "", "", "", ""} << true;
    QTest::newRow("tenant without phone or code") << 3 << QStringList{"4", "Quiet", "9", "", ""} << false;
}

void TenantListScreenTest::selectingALineFillsTheBoxes()
{
    QFETCH(int, line);
    QFETCH(QStringList, boxes);
    QFETCH(bool, nameFocused);
    Rows rows = tenantsUpTo(100);
    // Rows 2 to 4 hold the dash placeholders that Apply stores: 12 for the name, 3 for the unit, 8
    // for the phone and 6 for the code.
    rows[1] = QStringList{"2", "------------", "14B", "--------", "------"};
    rows[2] = QStringList{"3", "------------", "---", "--------", "------"};
    rows[3] = QStringList{"4", "Quiet", "9", "--------", "------"};
    writeTenants(rows);
    showScreen();
    // The focus starts away from the boxes, so any focus on the name box comes from the click.
    button("cmdExit")->setFocus();
    clickLine(line);
    const QStringList names{"txtID", "txtName", "txtUnitNumber", "txtPhoneNumber", "txtAccessCode"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(box(names[i])->text(), boxes[i]);
    QCOMPARE(box("txtName")->hasFocus(), nameFocused);
    // TenantIndex follows the zero-based line clicked.
    QCOMPARE(int(app::session().TenantIndex), line);
}

void TenantListScreenTest::applyStoresPlaceholders_data()
{
    QTest::addColumn<QStringList>("typed"); // name, unit, phone, code
    QTest::addColumn<QList<ui::Answer>>("answers");
    QTest::addColumn<QStringList>("stored");
    // A unit typed with no name makes a vacant unit, and no question is asked.
    QTest::newRow("unit alone is a vacant unit")
        << QStringList{"", "14B", "", ""} << QList<ui::Answer>{}
        << QStringList{"2", "------------", "14B", "--------", "------"};
    QTest::newRow("empty phone and code")
        << QStringList{"Lee", "5", "", ""} << QList<ui::Answer>{}
        << QStringList{"2", "Lee", "5", "--------", "------"};
    // With every box empty, Apply asks twice; two Yes answers remove both the tenant and the unit.
    QTest::newRow("delete tenant and unit")
        << QStringList{"", "", "", ""} << QList<ui::Answer>{ui::Answer::Yes, ui::Answer::Yes}
        << QStringList{"2", "------------", "---", "--------", "------"};
    // No to the second question keeps the selected row's unit, 102 for location 2, even though the
    // unit box was emptied.
    QTest::newRow("delete tenant, keep the selected row's unit")
        << QStringList{"", "", "", ""} << QList<ui::Answer>{ui::Answer::Yes, ui::Answer::No}
        << QStringList{"2", "------------", "102", "--------", "------"};
}

void TenantListScreenTest::applyStoresPlaceholders()
{
    QFETCH(QStringList, typed);
    QFETCH(QList<ui::Answer>, answers);
    QFETCH(QStringList, stored);
    writeTenants(tenantsUpTo(3));
    showScreen();
    clickLine(1);
    const QStringList names{"txtName", "txtUnitNumber", "txtPhoneNumber", "txtAccessCode"};
    for (int i = 0; i < names.size(); ++i) {
        box(names[i])->clear();
        typeInto(names[i], typed[i]);
    }
    // The answers are queued before the click; the seam hands them out in order, one per question.
    for (ui::Answer answer : answers)
        m_seam->answers.enqueue(answer);
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    reloaded(m_screen);
    Rows expected = tenantsUpTo(3);
    expected[1] = stored;
    QCOMPARE(tableRows(), expected);
    // No question went without a queued answer.
    QCOMPARE(m_seam->unscriptedQuestions, 0);
    QCOMPARE(m_seam->messages.size(), answers.size());
    for (const ui::Message &question : m_seam->messages) {
        QCOMPARE(question.icon, ui::Icon::Question);
        QCOMPARE(question.buttons, ui::Buttons::YesNo);
        QCOMPARE(question.title, QStringLiteral("Tarvix Programmer"));
    }
}

void TenantListScreenTest::refusedApplyLeavesTableAndKeepsTrimmedBoxes()
{
    writeTenants(tenantsUpTo(2));
    const Rows before = tableRows();
    frmTenantList *screen = showScreen();
    clickLine(1);
    // setText skips the per-key rules, so the padded text and the three-digit code reach Apply's
    // own checks.
    box("txtName")->setText(QStringLiteral("  Lee  "));
    box("txtUnitNumber")->setText(QStringLiteral(" 7 "));
    box("txtAccessCode")->setText(QStringLiteral("123"));
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    QCOMPARE(m_seam->texts(), QStringList{"The Access Code must be from 4 to 6 digits"});
    QCOMPARE(m_seam->messages.first().icon, ui::Icon::None);
    // Apply trims the boxes before checking, and keeps the trimmed text even when it refuses.
    QCOMPARE(box("txtName")->text(), QStringLiteral("Lee"));
    QCOMPARE(box("txtUnitNumber")->text(), QStringLiteral("7"));
    QCOMPARE(box("txtAccessCode")->text(), QStringLiteral("123"));
    QVERIFY(box("txtAccessCode")->hasFocus());

    // No to the removal question leaves the empty boxes to the name check.
    m_seam->clear();
    for (const char *name : {"txtName", "txtUnitNumber", "txtPhoneNumber", "txtAccessCode"})
        box(name)->clear();
    m_seam->answers.enqueue(ui::Answer::No);
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    QCOMPARE(m_seam->texts(), (QStringList{"Do you want to delete this tenant?", "There is no entry for Name"}));
    QVERIFY(box("txtName")->hasFocus());
    QCOMPARE(tableRows(), before);
    // The short wait lets any queued reload run; the same screen still being registered shows none
    // did.
    QTest::qWait(20);
    QCOMPARE(app::screens().find(ScreenId::TenantList), screen); // no reload after a refusal
}

void TenantListScreenTest::newLocationSurvivesAListClick()
{
    writeTenants(tenantsUpTo(2));
    showScreen();
    QTest::mouseClick(button("cmdAddTenant"), Qt::LeftButton);
    // With two rows, the next location offered is 3.
    QCOMPARE(box("txtID")->text(), QStringLiteral("3"));
    // The click shows location 1 and fills in its fields, yet Apply still adds at the pending
    // location 3 with those fields and leaves location 1 unchanged.
    clickLine(0);
    QCOMPARE(box("txtID")->text(), QStringLiteral("1"));
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    reloaded(m_screen);
    Rows expected = tenantsUpTo(2);
    QStringList copy = tenant(1);
    copy[0] = QStringLiteral("3");
    expected << copy;
    QCOMPARE(tableRows(), expected);
    QCOMPARE(list()->count(), 3);
}

// Apply re-makes the screen with the tenant it stored still selected; a code
// another tenant holds is stored and said once the list is up.
void TenantListScreenTest::appliedTenantStaysSelectedAndASharedCodeIsNamed()
{
    writeTenants(tenantsUpTo(3)); // all three hold 1234
    showScreen();
    clickLine(1);
    box("txtName")->setText(QStringLiteral("Lee"));
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    reloaded(m_screen);
    // The message comes once the new screen is up, so the check retries. It names every other
    // holder of 1234, in location order.
    QTRY_COMPARE(m_seam->texts(), QStringList{"Entry Code 1234 is also the code of Tenant1 (location 1), Tenant3 "
                                              "(location 3). The Tarvix cannot tell these tenants apart."});
    QCOMPARE(list()->currentRow(), 1);
    QCOMPARE(box("txtID")->text(), QStringLiteral("2"));
    QCOMPARE(box("txtName")->text(), QStringLiteral("Lee"));
    QCOMPARE(tableRows()[1], (QStringList{"2", "Lee", "102", "555-0100", "1234"}));

    m_seam->clear();
    // A code that no other row holds brings no message, even after the wait.
    box("txtAccessCode")->setText(QStringLiteral("9999"));
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    reloaded(m_screen);
    QTest::qWait(20);
    QVERIFY(m_seam->messages.isEmpty());
    QCOMPARE(list()->currentRow(), 1);
    QCOMPARE(box("txtAccessCode")->text(), QStringLiteral("9999"));
}

void TenantListScreenTest::applyRefusesWhenTheTableChangedUnderTheScreen_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<Rows>("changed");
    QTest::addColumn<bool>("byAnotherProgram");
    QTest::addColumn<QString>("message");
    // After the screen has read two rows the table shrinks to one, so the edited location 2 is
    // gone.
    QTest::newRow("edited location gone") << false << tenantsUpTo(1) << false << "Location 2 is no longer in the tenant list";
    // Adding offers location 3, and then a third row appears before Apply.
    QTest::newRow("new location already there") << true << tenantsUpTo(3) << false << "Location 3 is already in the tenant list";
    // The other user's edit is kept, not overwritten by a stale screen.
    QTest::newRow("edited location changed")
        << false << Rows{tenant(1), tenant(2, QStringLiteral("Other"))} << false
        << "This tenant was changed by another user. The list has been reloaded.";
    // The same change made by the command-line import in a separate process, so only the database
    // shows it.
    QTest::newRow("edited location changed by another program")
        << false << Rows{tenant(1), tenant(2, QStringLiteral("Other"))} << true
        << "This tenant was changed by another user. The list has been reloaded.";
}

void TenantListScreenTest::applyRefusesWhenTheTableChangedUnderTheScreen()
{
    QFETCH(bool, adding);
    QFETCH(Rows, changed);
    QFETCH(bool, byAnotherProgram);
    QFETCH(QString, message);
    writeTenants(tenantsUpTo(2));
    showScreen();
    if (adding)
        QTest::mouseClick(button("cmdAddTenant"), Qt::LeftButton);
    else
        clickLine(1);
    box("txtName")->setText(QStringLiteral("Changed"));
    box("txtUnitNumber")->setText(QStringLiteral("9"));

    // Another program changes the table meanwhile.
    if (byAnotherProgram) {
        // Only location 2's changed row is imported; afterwards the table equals changed, so
        // location 1 stays as it was written.
        const QString csv = m_dir->filePath(QStringLiteral("changed.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("ID,Name,Unit,Phone,Code\r\n" + changed[1].join(QLatin1Char(',')) + "\r\n").toUtf8());
        file.close();
        QProcess cli;
        // The command-line tool works on this case's folder and database, the same ones the screen
        // uses.
        cli.start(QStringLiteral(CLI_PATH), {QStringLiteral("--app-dir"), m_dir->path(), QStringLiteral("--db"),
                                             databasePath(), QStringLiteral("import"), QStringLiteral("tenants"),
                                             kBuilding, csv});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    } else {
        writeTenants(changed);
    }

    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    // Apply refuses with exactly one message and writes nothing over the outside change.
    QCOMPARE(m_seam->texts(), QStringList{message});
    // Unlike a refusal by a box rule, this refusal reloads the screen, which then shows the
    // changed table's rows.
    reloaded(m_screen);
    QCOMPARE(tableRows(), changed);
    QCOMPARE(list()->count(), changed.size());
}

void TenantListScreenTest::oddTablesNeverCrash_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("afterApply");
    QTest::addColumn<QString>("message");
    const QStringList five{"ID", "Name", "Unit Number", "Phone", "Access Code"};
    // All NULL: the line shows 43 blanks, and Apply stores the edited fields and the placeholders
    // but leaves the ID NULL.
    QTest::newRow("NULL in every field") << five << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}
                                         << QString(43, QLatin1Char(' '))
                                         << QStringList{"<null>", "Kim", "8", "--------", "------"} << "";
    // Three columns: the line shows empty phone and code. Apply fails with a message and the row
    // stays as it was.
    QTest::newRow("fewer columns than expected")
        << QStringList{"ID", "Name", "Unit Number"} << QVariantList{"1", "Ann", "4"}
        << tenants::TenantListLine({"1", "Ann", "4", "", ""}) << QStringList{"1", "Ann", "4"}
        << "The tenant could not be stored in the database";
    // Six columns: the extra column is not shown, and Apply keeps its value.
    QTest::newRow("more columns than expected")
        << five + QStringList{"Note"} << QVariantList{"1", "Ann", "4", "555", "1234", "keep me"}
        << tenants::TenantListLine({"1", "Ann", "4", "555", "1234"})
        << QStringList{"1", "Kim", "8", "555", "1234", "keep me"} << "";
}

void TenantListScreenTest::oddTablesNeverCrash()
{
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, row);
    QFETCH(QString, line);
    QFETCH(QStringList, afterApply);
    QFETCH(QString, message);
    {
        // A file whose tenant table was made by another program, with other columns than ours.
        db::Database::closeAll();
        // Starts over with an empty database; the connections were closed first so the file can be
        // removed.
        makeEmptyDatabase();
        app::session().DatabasePath = databasePath();
        auto database = db::Database::open(databasePath());
        db::Transaction transaction(*database);
        auto main = database->openRecordset(db::kMainTable);
        main->addNew();
        const QStringList building{"2", kBuilding, "1 Oak Street", "555-0199", "250", "Pat", "555-0198"};
        // The Main row is written column by column instead of through addBuilding, so only the
        // table made below, with the given columns, serves as the tenant table.
        for (int column = 0; column < building.size(); ++column)
            main->setValue(column, building[column]);
        main->update();
        database->createTable({kBuilding, columns, "ID", "ID"});
        transaction.commit();
    }
    writeTenants(QList<QVariantList>{row});
    showScreen();
    // A table of any of these shapes must not end the program.
    QVERIFY(!m_seam->ended);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->text(), line);
    clickLine(0);
    box("txtName")->setText(QStringLiteral("Kim"));
    box("txtUnitNumber")->setText(QStringLiteral("8"));
    QTest::mouseClick(button("cmdApply"), Qt::LeftButton);
    QCOMPARE(m_seam->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    reloaded(m_screen);
    QCOMPARE(tableRows(), Rows{afterApply});
}

void TenantListScreenTest::missingTableEndsTheProgram()
{
    // A building with no tenant table: show gives null, a critical message is shown and the
    // program ends.
    app::session().BuildingName = QStringLiteral("No Such Building");
    QVERIFY(!app::screens().show(ScreenId::TenantList));
    QCOMPARE(m_seam->texts(), QStringList{"No Data Base Available"});
    QCOMPARE(m_seam->messages.first().icon, ui::Icon::Critical);
    QVERIFY(m_seam->ended);
}

void TenantListScreenTest::connectedCaptionsAndDisconnect()
{
    writeTenants(tenantsUpTo(2));
    showScreen();
    QCOMPARE(button("cmdConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(button("cmdBack")->text(), QStringLiteral("Back"));
    QVERIFY(control<QLabel>("lblConnected")->isHidden());

    // Not connected, Connect names this screen for the connection screen and stays.
    QTest::mouseClick(button("cmdConnect"), Qt::LeftButton);
    // Not connected, Connect records this screen for the connection screen, and the list stays up.
    QCOMPARE(app::session().CurrentScreen, QStringLiteral("TenantList"));
    QCOMPARE(app::screens().find(ScreenId::TenantList), m_screen.data());

    // "Connected" left behind by a port that closed under a failure: the
    // screen shows the port as it is.
    app::session().Connected = true;
    frmTenantList *screen = m_screen;
    // reload deletes and remakes the screen from the event loop; reloaded waits for both to
    // happen.
    app::screens().reload(ScreenId::TenantList);
    screen = reloaded(screen);
    QCOMPARE(button("cmdConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(button("cmdBack")->text(), QStringLiteral("Back"));
    QVERIFY(control<QLabel>("lblConnected")->isHidden());
    // Reset so that connectThroughSimulator starts from a closed port.
    app::session().Connected = false;

    // The port really open: Next and Disconnect, until Disconnect.
    connectThroughSimulator();
    screen = m_screen;
    QCOMPARE(button("cmdConnect")->text(), QStringLiteral("Next"));
    QCOMPARE(button("cmdBack")->text(), QStringLiteral("Disconnect"));
    QVERIFY(!control<QLabel>("lblConnected")->isHidden());

    // Disconnect changes the captions in place and starts the delay timer. The same screen is
    // still there once the timer stops.
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    QVERIFY(!app::session().Connected);
    QCOMPARE(button("cmdConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(button("cmdBack")->text(), QStringLiteral("Back"));
    QVERIFY(control<QLabel>("lblConnected")->isHidden());
    QVERIFY(screen->tmrDelay2->isActive());
    QTRY_VERIFY(!screen->tmrDelay2->isActive());
    QCOMPARE(app::screens().find(ScreenId::TenantList), screen);
    QVERIFY(!m_seam->ended);
}

// Connects from the list through the real connection screen to a simulated
// controller; with no transmission screen in this test the list stays, and is
// shown again as the connected list.
void TenantListScreenTest::connectThroughSimulator()
{
    // The simulator gives a device path. TARVIX_COMM1 points port 1 at it, and CommPort selects
    // port 1.
    m_simulator = std::make_unique<sim::Simulator>(sim::Options{});
    QString error;
    const QString device = m_simulator->start(&error);
    QVERIFY2(!device.isEmpty(), qPrintable(error));
    qputenv("TARVIX_COMM1", device.toUtf8());
    app::session().CommPort = 1;
    writeTenants(tenantsUpTo(2));
    frmTenantList *screen = showScreen();
    QTest::mouseClick(button("cmdConnect"), Qt::LeftButton);
    app::Screen *connection = app::screens().find(ScreenId::Connect);
    QVERIFY(connection);
    QTest::mouseClick(connection->findChild<QPushButton *>("cmdConnect"), Qt::LeftButton);
    // The connection completes from the event loop; by then the simulator has seen only the HI
    // command.
    QTRY_VERIFY(app::session().Connected);
    QCOMPARE(m_simulator->commands(), (QList<QByteArray>{"HI"}));
    // With no transmission screen registered, the list is reloaded by hand to show it as
    // connected.
    app::screens().reload(ScreenId::TenantList);
    reloaded(screen);
    QCOMPARE(button("cmdBack")->text(), QStringLiteral("Disconnect"));
}

void TenantListScreenTest::disconnectEndsTheSessionAndKeepsTheList()
{
    connectThroughSimulator();
    frmTenantList *screen = m_screen;
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    // Disconnect sends BY to the simulator and closes the connection screen, both from the event
    // loop.
    QTRY_COMPARE(m_simulator->commands().last(), QByteArray("BY"));
    QTRY_VERIFY(!app::screens().find(ScreenId::Connect));
    QVERIFY(!app::session().Connected);
    QCOMPARE(app::screens().find(ScreenId::TenantList), screen);
    QCOMPARE(button("cmdConnect")->text(), QStringLiteral("Connect"));
    QVERIFY(!m_seam->ended);
    QVERIFY(m_seam->messages.isEmpty());
}

// The window's close button while connected is Exit, not a hidden program
// still holding the port.
void TenantListScreenTest::exitWhileConnectedEndsTheSession_data()
{
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("Exit") << false;
    QTest::newRow("the window's close button") << true;
}

void TenantListScreenTest::exitWhileConnectedEndsTheSession()
{
    QFETCH(bool, byCloseButton);
    connectThroughSimulator();
    if (byCloseButton)
        m_screen->close();
    else
        QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
    // The end is recorded at once, whether by the button or by closing the window. BY reaches the
    // simulator later, hence the retry.
    QVERIFY(m_seam->ended);
    QTRY_COMPARE(m_simulator->commands().last(), QByteArray("BY"));
}

void TenantListScreenTest::buildingNextOpensTheListAndBackReturns()
{
    writeTenants(tenantsUpTo(2));
    auto *building = app::screens().show(ScreenId::BldgSelect);
    QVERIFY(building);
    // Next replaces the building screen with the tenant list; the building screen is deleted
    // later, so the check retries.
    QTest::mouseClick(building->findChild<QPushButton *>("cmdNext"), Qt::LeftButton);
    QTRY_VERIFY(!app::screens().find(ScreenId::BldgSelect));
    m_screen = app::screens().find<frmTenantList>(ScreenId::TenantList);
    QVERIFY(m_screen);
    QCOMPARE(control<QLabel>("lblLocationInfo")->text(), kBuilding);
    QCOMPARE(list()->count(), 2);

    // Screens not built into this program leave the list where it is.
    QTest::mouseClick(button("cmdSettings"), Qt::LeftButton);
    QTest::mouseClick(button("cmdSpecialCodes"), Qt::LeftButton);
    QCOMPARE(app::screens().find(ScreenId::TenantList), m_screen.data());

    // Back removes the list and brings back the building screen, without ending the program.
    QTest::mouseClick(button("cmdBack"), Qt::LeftButton);
    QTRY_VERIFY(!app::screens().find(ScreenId::TenantList));
    QVERIFY(app::screens().find(ScreenId::BldgSelect));
    QVERIFY(!m_seam->ended);
}

void TenantListScreenTest::exitEndsTheProgram_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<bool>("connected");
    QTest::newRow("Exit button") << false << false;
    QTest::newRow("Exit button while connected") << false << true;
    QTest::newRow("File Exit") << true << false;
}

void TenantListScreenTest::exitEndsTheProgram()
{
    QFETCH(bool, byMenu);
    QFETCH(bool, connected);
    // Connected is set by hand with no port open; Exit still ends the program without a question.
    app::session().Connected = connected;
    showScreen();
    if (byMenu)
        control<QAction>("mnuFileExit")->trigger();
    else
        QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
    QVERIFY(m_seam->ended);
    QVERIFY(m_seam->messages.isEmpty());
}

// Runs every case of this suite with the given command line and returns QTest's result, which is
// nonzero when any case failed.
int runTenantListScreenTests(int argc, char **argv)
{
    TenantListScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmtenantlist.moc"
