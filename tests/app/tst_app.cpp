// Start-up: the numeric readings, setup.txt and its repair, the application
// folder, and the sign-on screen handing over to the building screen.
#include "app/appfolder.h"
#include "app/commandline.h"
#include "app/databasechoice.h"
#include "app/programicon.h"
#include "app/frmsignon.h"
#include "app/numericreading.h"
#include "app/setupfile.h"
#include "buildings/frmbldgselect.h"
#include "buildings/frmserverdatabase.h"
#include "db/buildingtables.h"
#include "support/appfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>

using testsupport::AppFixture;

namespace {

// A missing file reads as "<missing>" rather than as empty, so a comparison against empty content
// cannot pass by accident.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY here returns only from this helper; the calling test carries on and fails at its
    // next comparison.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Tests that start at the sign-on need both factories, since the sign-on hands over to the
// building screen.
void registerStartScreens()
{
    app::screens().registerScreen(app::ScreenId::SignOn, [] { return new app::frmSignOn; });
    app::screens().registerScreen(app::ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
}

// A plain screen of a given size, for where screens are placed.
class SizedScreen final : public app::Screen {
public:
    // The fixed size lets the placement test compare window centres.
    SizedScreen(app::ScreenId id, QSize size) : app::Screen(id) { resize(size); }
    void load() override {}
};

} // namespace

class AppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // valueOf reads a leading number: blanks anywhere are skipped, and a sign and decimals are
    // read. An exponent written with e, E or d is never read. Text with no number gives 0 rather
    // than a refusal.
    void valueOfReadsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("digits") << "12" << 12.0;
        QTest::newRow("leading zeros") << "007" << 7.0;
        QTest::newRow("digits then letters") << "12abc" << 12.0;
        QTest::newRow("no digits") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blanks skipped anywhere") << " 1 2" << 12.0;
        QTest::newRow("sign") << "-3" << -3.0;
        QTest::newRow("decimals") << "2.5x" << 2.5;
        QTest::newRow("no exponent") << "1e1" << 1.0;
        QTest::newRow("no exponent after decimals") << "2.5E3" << 2.5;
        QTest::newRow("no exponent written with d") << "3d2" << 3.0;
        QTest::newRow("dangling exponent") << "7e" << 7.0;
        QTest::newRow("lone point") << "." << 0.0;
        QTest::newRow("non-Latin digits are not digits") << QString::fromUtf8("\u0663") << 0.0;
    }
    void valueOfReadsTheLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(app::valueOf(text), value);
    }

    // Halves round to the even neighbour: 2.5→2, 3.5→4, -2.5→-2. Anything outside -32768..32767
    // gives nullopt, including a 400-digit number. asNumber, unlike valueOf, refuses text that is
    // not wholly a number; surrounding blanks are allowed, empty text is not.
    void toInt16RoundsHalfToEvenAndRefusesOverflow()
    {
        QCOMPARE(app::toInt16(2.5), std::optional<qint16>(2));
        QCOMPARE(app::toInt16(3.5), std::optional<qint16>(4));
        QCOMPARE(app::toInt16(-2.5), std::optional<qint16>(-2));
        QCOMPARE(app::toInt16(32767), std::optional<qint16>(32767));
        QCOMPARE(app::toInt16(32768), std::nullopt);
        QCOMPARE(app::toInt16(-32769), std::nullopt);
        QCOMPARE(app::toInt16(app::valueOf(QString(400, QLatin1Char('9')))), std::nullopt);
        QCOMPARE(app::asNumber(" 1 "), std::optional<double>(1));
        QCOMPARE(app::asNumber("1x"), std::nullopt);
        QCOMPARE(app::asNumber(""), std::nullopt);
    }

    void commPortOfTheFirstLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("port"); // -1: does not fit, the file is repaired
        QTest::newRow("3") << "CommPort=3" << 3;
        QTest::newRow("12") << "CommPort=12" << 12;
        QTest::newRow("255") << "CommPort=255" << 255;
        // A first line with no number reads as port 0 and is not refused; only a value too large
        // for qint16 gives nullopt.
        QTest::newRow("no number") << "CommPort=" << 0;
        QTest::newRow("empty line") << "" << 0;
        QTest::newRow("garbage") << "hello world" << 0;
        QTest::newRow("half rounds to even") << "CommPort=2.5" << 2;
        QTest::newRow("huge") << "CommPort=99999999999999999999" << -1;
    }
    void commPortOfTheFirstLine()
    {
        QFETCH(QString, line);
        QFETCH(int, port);
        const std::optional<qint16> read = app::commPortOfLine(line);
        QCOMPARE(read ? int(*read) : -1, port);
    }

    void setupFileRepairAndRewrites()
    {
        AppFixture fx;
        const QString setup = fx.path("setup.txt");
        // A fresh file has two CR LF lines: port 1, then the path of default.txt in the fixture
        // folder.
        const QByteArray fresh = "CommPort=1\r\n" + fx.path("default.txt").toUtf8() + "\r\n";

        QCOMPARE(app::readCommPort(fx.folder()), std::nullopt); // missing
        // A repair creates setup.txt and the Saved folder. Repeating it succeeds even though Saved
        // already exists.
        QVERIFY(app::repairSetupFile(fx.folder()));
        QCOMPARE(readAll(setup), fresh);
        QVERIFY(QDir(fx.path("Saved")).exists());
        QVERIFY(app::repairSetupFile(fx.folder())); // Saved already there
        QCOMPARE(readAll(setup), fresh);

        writeFile(setup, "");
        QCOMPARE(app::readCommPort(fx.folder()), std::nullopt);
        QVERIFY(app::repairSetupFile(fx.folder()));
        QCOMPARE(readAll(setup), fresh);

        // A number too big for a port: line 1 repaired, the user's report path kept.
        writeFile(setup, "CommPort=999999\nC:/reports/oak.txt\n");
        // 999999 does not fit a qint16, so the port reads as nullopt and the repair resets only
        // that line.
        QCOMPARE(app::readCommPort(fx.folder()), std::nullopt);
        QVERIFY(app::repairSetupFile(fx.folder()));
        QCOMPARE(readAll(setup), QByteArray("CommPort=1\r\nC:/reports/oak.txt\r\n"));

        // LF endings read; rewrites keep the other line and write CR LF.
        writeFile(setup, "CommPort=3\n/x/report.txt\n");
        QCOMPARE(app::readCommPort(fx.folder()), std::optional<qint16>(3));
        QVERIFY(app::rewriteCommPort(fx.folder(), 12));
        QCOMPARE(readAll(setup), QByteArray("CommPort=12\r\n/x/report.txt\r\n"));
        QVERIFY(app::rewriteReportPath(fx.folder(), "/y/new.txt"));
        QCOMPARE(readAll(setup), QByteArray("CommPort=12\r\n/y/new.txt\r\n"));
        QCOMPARE(app::readReportPath(fx.folder()), std::optional<QString>("/y/new.txt"));

        // One line only: line 2 reads empty and a rewrite gives the file both lines.
        writeFile(setup, "CommPort=4");
        // A missing second line reads as an empty path, not as nullopt.
        QCOMPARE(app::readReportPath(fx.folder()), std::optional<QString>(""));
        QVERIFY(app::rewriteCommPort(fx.folder(), 5));
        QCOMPARE(readAll(setup), QByteArray("CommPort=5\r\n\r\n"));

        // A line in another encoding (a Windows code page's e acute) is kept byte for byte.
        writeFile(setup, "CommPort=2\r\nC:\\Donn\xE9" "es\\rapport.txt\r\n");
        QVERIFY(app::rewriteCommPort(fx.folder(), 7));
        QCOMPARE(readAll(setup), QByteArray("CommPort=7\r\nC:\\Donn\xE9" "es\\rapport.txt\r\n"));
        QVERIFY(app::repairSetupFile(fx.folder()));
        QCOMPARE(readAll(setup), QByteArray("CommPort=1\r\nC:\\Donn\xE9" "es\\rapport.txt\r\n"));
        // The port line is kept byte for byte when only the report path is rewritten, even when
        // that line holds a byte that is not valid UTF-8.
        writeFile(setup, "Comm\xFFPort=2\r\n/x.txt\r\n");
        QVERIFY(app::rewriteReportPath(fx.folder(), "/y.txt"));
        QCOMPARE(readAll(setup), QByteArray("Comm\xFFPort=2\r\n/y.txt\r\n"));
        // Only setup.txt remains in the folder, so the rewrites leave no temporary file behind.
        QCOMPARE(QDir(fx.folder()).entryList(QDir::Files), (QStringList{"setup.txt"})); // no temporary left
    }

    void applicationFolderRule()
    {
        AppFixture fx;
        const QString exeFolder = fx.path("bin");
        QDir().mkpath(exeFolder);
        qunsetenv("TARVIX_APP_DIR");
        // With no environment variable and no flag, the executable's folder is chosen. The
        // environment variable overrides that, and --app-dir overrides both. The flag's folder is
        // created.
        QCOMPARE(app::chooseAppFolder({"tarvix"}, exeFolder), exeFolder);
        qputenv("TARVIX_APP_DIR", fx.path("env").toUtf8());
        QCOMPARE(app::chooseAppFolder({"tarvix"}, exeFolder), fx.path("env"));
        QCOMPARE(app::chooseAppFolder({"tarvix", "--app-dir", fx.path("flag")}, exeFolder), fx.path("flag"));
        qunsetenv("TARVIX_APP_DIR");
        QVERIFY(QDir(fx.path("flag")).exists());
        QCOMPARE(app::versionText(2, 0, 2), QStringLiteral("Version 2.0.2"));

        // An installed copy's folder of executables is never its application
        // folder, even where it is writable (as /usr/bin is for root).
        QDir().mkpath(fx.path("usr/bin"));
        // A bin folder with no sibling share folder for the program has no installed data folder,
        // so it remains the application folder.
        QCOMPARE(app::installedDataFolder(fx.path("usr/bin")), QString());
        QCOMPARE(app::chooseAppFolder({"tarvix"}, fx.path("usr/bin")), fx.path("usr/bin"));
        QDir().mkpath(fx.path("usr/share/tarvix"));
        QCOMPARE(app::installedDataFolder(fx.path("usr/bin")), fx.path("usr/share/tarvix"));
        // Redirecting XDG_DATA_HOME moves Qt's per-user data location into the fixture. With an
        // installed copy present, chooseAppFolder picks that per-user folder and creates it.
        qputenv("XDG_DATA_HOME", fx.path("home data").toUtf8());
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(perUser.startsWith(fx.path("home data/")));
        QCOMPARE(app::chooseAppFolder({"tarvix"}, fx.path("usr/bin")), perUser);
        QVERIFY(QDir(perUser).exists());
        qunsetenv("XDG_DATA_HOME");
    }

    // The first of --help, -h or --version counts. A value taken by an option that needs one
    // (here, --app-dir) is not read as an option. Nothing after "--" counts, and neither
    // abbreviations nor a single-dash long name are recognised.
    void optionsAnsweredAtOnce_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("request");
        const int none = int(app::InfoRequest::None), help = int(app::InfoRequest::Help),
                  version = int(app::InfoRequest::Version);
        QTest::newRow("nothing") << QStringList{} << none;
        QTest::newRow("other options") << QStringList{"--app-dir", "x", "-platform", "offscreen"} << none;
        QTest::newRow("help") << QStringList{"--help"} << help;
        QTest::newRow("short help after options") << QStringList{"--trace", "t.log", "-h"} << help;
        QTest::newRow("version") << QStringList{"--version"} << version;
        QTest::newRow("first one counts") << QStringList{"--version", "--help"} << version;
        QTest::newRow("a folder named --help") << QStringList{"--app-dir", "--help"} << none;
        QTest::newRow("after the options' end") << QStringList{"--", "--version"} << none;
        QTest::newRow("no abbreviation") << QStringList{"--vers", "-help"} << none;
    }
    void optionsAnsweredAtOnce()
    {
        QFETCH(QStringList, args);
        QFETCH(int, request);
        // The program name is added as argv[0], and the second list names the options that take a
        // value.
        QCOMPARE(int(app::infoRequest(QStringList{"tarvix"} + args, {"--app-dir", "--trace"})), request);
    }

    void windowsShowTheProgramsIcon()
    {
        const QIcon icon = app::programIcon();
        const QList<QSize> sizes = icon.availableSizes();
        // Each of these sizes must be present and must render at exactly that size.
        for (int size : {16, 32, 48, 256}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            QCOMPARE(icon.pixmap(size).size(), QSize(size, size));
        }
        QVERIFY(!icon.pixmap(48).toImage().isNull());
    }

    // A first start in an empty folder writes a fresh setup.txt, creates Saved, sets CommPort to 1
    // and starts a 2000 ms timer. It also creates the default database, whose Main table starts
    // with "1".
    void firstStartMakesEverythingAndShowsTheBuildingScreen()
    {
        AppFixture fx;
        registerStartScreens();
        auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
        QVERIFY(signOn);
        QCOMPARE(signOn->windowTitle(), QStringLiteral("Tarvix Programmer"));
        QCOMPARE(signOn->findChild<QLabel *>("lblVersion")->text(), app::programVersionText());
        QVERIFY(signOn->findChild<QLabel *>("lblNotice")->text().contains(QStringLiteral("modem or network")));
        QCOMPARE(readAll(fx.path("setup.txt")), "CommPort=1\r\n" + fx.path("default.txt").toUtf8() + "\r\n");
        QVERIFY(QDir(fx.path("Saved")).exists());
        QCOMPARE(app::session().CommPort, qint16(1));
        QVERIFY(signOn->tmrSignOn->isActive());
        QCOMPARE(signOn->tmrSignOn->interval(), 2000);
        QCOMPARE(testsupport::tableRows(fx.path("TarvixRemote.mdb"), "Main").value(0).value(0), QStringLiteral("1"));

        // The timer's handler is called directly instead of waiting two seconds; settle() then
        // runs the pending events of the hand-over.
        signOn->tmrSignOn_Timer();
        testsupport::settle();
        QVERIFY(!app::screens().find(app::ScreenId::SignOn));
        auto *buildingScreen = app::screens().find(app::ScreenId::BldgSelect);
        QVERIFY(buildingScreen && buildingScreen->isVisible());
        // The sign-on is gone and the building screen is visible with one location. No message box
        // was raised.
        QCOMPARE(buildingScreen->findChild<QListWidget *>("lstLocation")->count(), 1);
        QCOMPARE(app::session().DatabasePath, fx.path("TarvixRemote.mdb"));
        QVERIFY(fx.seam.messages.isEmpty());
    }

    // A database put in a new folder by hand, open to other users: the first
    // start says so in the building screen's status, once.
    void firstStartBesideADatabaseOthersCanReadSaysSo()
    {
        AppFixture fx;
        registerStartScreens();
        const QString database = fx.path("TarvixRemote.mdb");
        db::createBuildingDatabase(database);
        // Group and others may read the database, which is what the status warning reports.
        QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther));
        auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
        signOn->tmrSignOn_Timer();
        testsupport::settle();
        auto *buildingScreen = qobject_cast<QMainWindow *>(app::screens().find(app::ScreenId::BldgSelect));
        QVERIFY(buildingScreen);
        const QString status = buildingScreen->statusBar()->currentMessage();
        QVERIFY2(status.startsWith("Other users of this computer can read TarvixRemote.mdb") &&
                     status.endsWith("chmod 600 \"" + database + "\""),
                 qPrintable(status));
        // StartWarning is emptied once its text is shown, so the warning appears only once.
        QVERIFY(app::session().StartWarning.isEmpty()); // said once
        QVERIFY(fx.seam.messages.isEmpty());
    }

    // A file of the earlier layout is upgraded under the sign-on in the
    // window "Upgrading the database"; each way to cancel it leaves the file
    // byte for byte as it was, says so, and asks for another file, which is
    // upgraded in its window too.
    void upgradeAtTheSignOnInItsWindow_data()
    {
        QTest::addColumn<QString>("how"); // empty: let it finish
        QTest::newRow("let it finish") << QString();
        QTest::newRow("Cancel clicked") << "click";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("the window's close button") << "close";
    }
    void upgradeAtTheSignOnInItsWindow()
    {
        QFETCH(QString, how);
        AppFixture fx;
        registerStartScreens();
        writeFile(fx.path("setup.txt"), "CommPort=1\r\n" + fx.path("default.txt").toUtf8() + "\r\n");
        const QString file = fx.path("TarvixRemote.mdb");
        const QString chosen = fx.path("chosen.mdb");
        for (const QString &path : {file, chosen}) {
            // OLD_LAYOUT_FILE is a file in the earlier layout; both the default database and the
            // file to be chosen start as copies of it.
            QVERIFY(QFile::copy(QStringLiteral(OLD_LAYOUT_FILE), path));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        }
        const QByteArray original = readAll(file);
        // The queued choice answers the first "Please Select a Data Base" chooser with chosen.mdb.
        fx.seam.fileChoices.enqueue({chosen, false});
        // This small file upgrades in less than the usual half second.
        qputenv("TARVIX_TEST_PROGRESS_AFTER_MS", "0");
        const auto usual = qScopeGuard([] { qunsetenv("TARVIX_TEST_PROGRESS_AFTER_MS"); });
        QStringList seen;
        // A zero-interval timer checks the top-level widgets on every event-loop pass. The "seen"
        // property makes each progress window recorded, and cancelled when asked, only once.
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("frmProgress") || !w->isVisible() || w->property("seen").toBool())
                    continue;
                w->setProperty("seen", true);
                seen << w->windowTitle() + QLatin1Char('|') + w->findChild<QLabel *>("lblCount")->text();
                if (how == QLatin1String("click"))
                    QTest::mouseClick(w->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
                else if (how == QLatin1String("escape"))
                    QTest::keyClick(w, Qt::Key_Escape);
                else if (how == QLatin1String("close"))
                    w->windowHandle()->close();
            }
        });
        look.start(0);
        auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
        testsupport::settle(); // the upgrade, under the sign-on
        // Exactly one progress window appears while the sign-on is shown: the default database's
        // upgrade.
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].startsWith(QStringLiteral("Upgrading the database|1 of ")), qPrintable(seen[0]));
        signOn->tmrSignOn_Timer();
        testsupport::settle();
        const QStringList beside = QDir(fx.folder()).entryList({"*.mdb*"}, QDir::Files);
        if (how.isEmpty()) {
            QVERIFY(fx.seam.messages.isEmpty());
            // A finished upgrade leaves a .before-upgrade copy beside the file, and the building
            // list then holds more than one location.
            QCOMPARE(beside, (QStringList{"chosen.mdb", "TarvixRemote.mdb", "TarvixRemote.mdb.before-upgrade"}));
            auto *buildingScreen = app::screens().find(app::ScreenId::BldgSelect);
            QVERIFY(buildingScreen && buildingScreen->findChild<QListWidget *>("lstLocation")->count() > 1);
            return;
        }
        const QString cancelled = QStringLiteral("The upgrade was cancelled. The database was left unchanged.");
        // On each cancel route, two windows appear: the default database, then chosen.mdb. Both
        // files stay byte for byte as they were, and no backup copy remains. The second chooser
        // has no queued choice, so it ends in "No Data Base Available".
        QCOMPARE(seen.size(), 2);
        QCOMPARE(readAll(file), original);
        QCOMPARE(readAll(chosen), original);
        QCOMPARE(beside, (QStringList{"chosen.mdb", "TarvixRemote.mdb"}));
        QCOMPARE(fx.seam.texts(), (QStringList{cancelled, "Please Select a Data Base", cancelled,
                                               "Please Select a Data Base", "No Data Base Available"}));
    }

    void laterStartReadsThePortAndAsksForAMissingDatabase()
    {
        AppFixture fx;
        registerStartScreens();
        writeFile(fx.path("setup.txt"), "CommPort=12\r\n/r/report.txt\r\n");
        auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
        // A later start takes the port from setup.txt and does not create the default database.
        QCOMPARE(app::session().CommPort, qint16(12));
        QVERIFY(!QFile::exists(fx.path("TarvixRemote.mdb"))); // made only at a first start

        signOn->tmrSignOn_Timer(); // cancelled dialog
        // With no queued choice the chooser is cancelled. A critical message follows and the
        // program ends.
        QCOMPARE(fx.seam.texts(), (QStringList{"Please Select a Data Base", "No Data Base Available"}));
        QCOMPARE(fx.seam.messages[1].icon, ui::Icon::Critical);
        // The filter reaches the seam in the pipe-separated form: description, pattern,
        // description, pattern.
        QCOMPARE(fx.seam.fileRequests.value(0).filter,
                 QStringLiteral("Database Files (*.mdb)|*.mdb|All Files (*.*)|*.*"));
        QVERIFY(fx.seam.ended);
    }

    // A remembered server that does not open at the next start (here: down)
    // offers its window, address filled in, beside the file chooser; the
    // window's Cancel leads on to the file chooser.
    void rememberedServerThatDoesNotOpenOffersItsWindow()
    {
        // Yes opens the server window with host and port taken from the remembered address, and
        // its Cancel leads on to the file chooser. No goes straight to the file chooser. Either
        // way, one cancelled chooser ends the program.
        for (const bool serverWindow : {true, false}) {
            AppFixture fx;
            registerStartScreens();
            app::screens().registerScreen(app::ScreenId::ServerDatabase, [] { return new buildings::frmServerDatabase; });
            // Nothing listens on port 1 of this computer.
            QVERIFY(app::rememberDatabase(fx.folder(), "postgresql://pat@127.0.0.1:1/buildings"));
            fx.seam.answers.enqueue(serverWindow ? ui::Answer::Yes : ui::Answer::No);
            auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
            signOn->tmrSignOn_Timer();
            QVERIFY2(fx.seam.texts().value(0).startsWith("The database server does not answer"),
                     qPrintable(fx.seam.texts().join('|')));
            QCOMPARE(fx.seam.texts().value(1), app::frmSignOn::kTryServerAgain);
            app::Screen *window = app::screens().find(app::ScreenId::ServerDatabase);
            QCOMPARE(bool(window), serverWindow);
            if (serverWindow) {
                QCOMPARE(window->findChild<QLineEdit *>("txtHost")->text(), QStringLiteral("127.0.0.1"));
                QCOMPARE(window->findChild<QLineEdit *>("txtPort")->text(), QStringLiteral("1"));
                QVERIFY(fx.seam.fileRequests.isEmpty());
                QVERIFY(!fx.seam.ended);
                QTest::mouseClick(window->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
            }
            QCOMPARE(fx.seam.fileRequests.size(), 1); // the file chooser, cancelled
            QCOMPARE(fx.seam.lastText(), QStringLiteral("No Data Base Available"));
            QVERIFY(fx.seam.ended);
        }
    }

    // Each screen opens centred where the one before it was, the next one
    // even after that one has gone.
    void screensOpenWhereTheUserWasLooking()
    {
        AppFixture fx;
        app::screens().registerScreen(app::ScreenId::BldgSelect,
                                      [] { return new SizedScreen(app::ScreenId::BldgSelect, {600, 400}); });
        app::screens().registerScreen(app::ScreenId::TenantList,
                                      [] { return new SizedScreen(app::ScreenId::TenantList, {300, 200}); });
        app::screens().registerScreen(app::ScreenId::Settings,
                                      [] { return new SizedScreen(app::ScreenId::Settings, {200, 100}); });
        // The 600×400 screen moved to (150,120) has centre (449,319), because QRect::center()
        // averages the left and right edges (150 and 749). Each later screen must share that
        // centre.
        app::Screen *first = app::screens().show(app::ScreenId::BldgSelect);
        first->move(150, 120);
        const QPoint centre = first->geometry().center();
        app::Screen *second = app::screens().show(app::ScreenId::TenantList);
        QCOMPARE(second->geometry().center(), centre);
        app::screens().unload(app::ScreenId::TenantList);
        app::screens().unload(app::ScreenId::BldgSelect);
        // The centre is remembered after every screen has been unloaded.
        app::Screen *third = app::screens().show(app::ScreenId::Settings);
        QCOMPARE(third->geometry().center(), centre);
    }

    void chosenDatabaseIsUsedWhenTheDefaultIsNotOne_data()
    {
        QTest::addColumn<QByteArray>("defaultFile");
        QTest::addColumn<QStringList>("texts");
        // A file that is not a database is reported before the chooser is shown. An empty default
        // file goes to the chooser without any complaint. In both cases the chosen database is
        // used and the building screen opens.
        QTest::newRow("not a database") << QByteArray(4096, '\x01')
                                        << QStringList{"The file is not a building database (or its first page is "
                                                       "damaged). Choose another file.",
                                                       "Please Select a Data Base"};
        QTest::newRow("empty file") << QByteArray() << QStringList{"Please Select a Data Base"};
    }
    void chosenDatabaseIsUsedWhenTheDefaultIsNotOne()
    {
        QFETCH(QByteArray, defaultFile);
        QFETCH(QStringList, texts);
        AppFixture fx;
        registerStartScreens();
        writeFile(fx.path("setup.txt"), "CommPort=2\r\n/r/report.txt\r\n");
        writeFile(fx.path("TarvixRemote.mdb"), defaultFile);
        const QString chosen = fx.path("chosen.mdb");
        db::createBuildingDatabase(chosen);
        fx.seam.fileChoices.enqueue({chosen, false});
        auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
        signOn->tmrSignOn_Timer();
        testsupport::settle();
        QCOMPARE(fx.seam.texts(), texts);
        QCOMPARE(app::session().DatabasePath, chosen);
        QVERIFY(app::screens().find(app::ScreenId::BldgSelect));
        QVERIFY(!fx.seam.ended);
    }

    // The server chosen last is where the next start goes, unless --db names
    // another; it is kept beside setup.txt, which keeps its two lines.
    void rememberedServerIsTheNextStartsDatabase()
    {
        AppFixture fx;
        const QByteArray setup = "CommPort=3\r\n/r/report.txt\r\n";
        writeFile(fx.path("setup.txt"), setup);
        const QString file = app::defaultDatabasePath(fx.folder());
        QCOMPARE(app::databaseToOpen(fx.folder(), QString()), file);
        // A file opened with nothing remembered leaves no settings file behind.
        QVERIFY(app::rememberDatabase(fx.folder(), QString()));
        QVERIFY(!QFile::exists(fx.path(app::kSettingsFileName)));

        const QString server = QStringLiteral("postgresql://pat@db.office:5433/buildings");
        QVERIFY(app::rememberDatabase(fx.folder(), server));
        QCOMPARE(app::rememberedDatabase(fx.folder()), server);
        QCOMPARE(app::databaseToOpen(fx.folder(), QString()), server);
        // A database named on the command line beats the remembered server, and remembering never
        // touches setup.txt.
        QCOMPARE(app::databaseToOpen(fx.folder(), fx.path("other.mdb")), fx.path("other.mdb"));
        QCOMPARE(readAll(fx.path("setup.txt")), setup);

        QVERIFY(app::rememberDatabase(fx.folder(), QString()));
        QCOMPARE(app::databaseToOpen(fx.folder(), QString()), file);

        // What the file holds is used only when it is a whole server address.
        for (const QByteArray &held : {QByteArray("[Database]\nServer=/etc/passwd\n"),
                                       QByteArray("[Database]\nServer=postgresql://pat:secret@db/x\n"),
                                       QByteArray("\xff\xfe garbage")}) {
            writeFile(fx.path(app::kSettingsFileName), held);
            QCOMPARE(app::databaseToOpen(fx.folder(), QString()), file);
        }
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn, with its _data
// rows where they exist.
QTEST_MAIN(AppTest)
#include "tst_app.moc"
