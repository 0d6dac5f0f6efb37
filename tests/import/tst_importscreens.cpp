// An Access file chosen through File > Open on the building screen or the
// sign-on's database dialog, driven through the real screens offscreen with
// the scripted seam answering.
#include "app/appfolder.h"
#include "app/frmsignon.h"
#include "buildings/frmbldgselect.h"
#include "fixturedata.h"
#include "import/importrules.h"
#include "support/appfixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using testsupport::AppFixture;
using testsupport::settle;

// Each test gets a fresh fixture from init, which cleanup destroys. The seam's queues of file
// choices and answers are used in the order the screens ask, so the order of enqueue calls in a
// test has to match the order of the dialogs it drives.
class ImportScreensTest : public QObject {
    Q_OBJECT
private:
    // Recreated for every test and reset in cleanup, so no database, folder or queued answer
    // carries over from one test to the next.
    std::unique_ptr<AppFixture> fx;
    // A copy of the buildings.mdb fixture in the fixture folder, made anew by init so that a test
    // can overwrite it, as the password test does.
    QString source;

    // Looks up the building-selection screen through the screen registry; the sign-on test checks
    // the result with QVERIFY before using it.
    buildings::frmBldgSelect *screen() { return app::screens().find<buildings::frmBldgSelect>(app::ScreenId::BldgSelect); }
    // Returns the lstLocation texts in list order; it dereferences screen() and the list without
    // checks, so call it only once the building screen is showing.
    QStringList listed()
    {
        QStringList names;
        auto *list = screen()->findChild<QListWidget *>("lstLocation");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // The question names the file the save window then proposes.
    static QString question() { return accessimport::importQuestion(QStringLiteral("old-imported.mdb")); }
    // Triggers the File > Open action, then settles so the queued dialogs and any import they
    // start have finished before the test asserts.
    void openThroughMenu()
    {
        screen()->findChild<QAction *>("mnuFileOpen")->trigger();
        settle();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        // Both screens are registered because the sign-on test goes from the sign-on screen to the
        // building screen, and the other tests open the building screen directly.
        app::screens().registerScreen(app::ScreenId::SignOn, [] { return new app::frmSignOn; });
        app::screens().registerScreen(app::ScreenId::BldgSelect, [] { return new buildings::frmBldgSelect; });
        source = fx->path("old.mdb");
        // QFile::copy does not overwrite an existing file, so this relies on each new fixture
        // having an empty folder.
        QVERIFY(QFile::copy(fixtures::fixturePath("buildings.mdb"), source));
    }
    void cleanup() { fx.reset(); }

    void fileOpenImportsAndOpensTheNewDatabase()
    {
        fx->makeDatabase();
        app::screens().show(app::ScreenId::BldgSelect);
        settle();
        const QString target = fx->path("old-imported.mdb");
        // Queue order: the Access file to open, Yes to the import question, then the place to save
        // the imported database.
        fx->seam.fileChoices.enqueue({source, false});
        fx->seam.answers.enqueue(ui::Answer::Yes);
        fx->seam.fileChoices.enqueue({target, false});
        openThroughMenu();
        // Only two texts reach the seam: the import question and the summary of what was read,
        // with nothing in between.
        QCOMPARE(fx->seam.texts(), (QStringList{question(), fixtures::buildingsSummary()}));
        // The second file request is the save window; it proposes "old-imported.mdb" from the
        // source "old.mdb" and opens in the fixture's database folder.
        QCOMPARE(fx->seam.fileRequests.size(), 2);
        QCOMPARE(fx->seam.fileRequests[1].proposedName, QStringLiteral("old-imported.mdb"));
        QCOMPARE(fx->seam.fileRequests[1].folder, fx->folder());
        QCOMPARE(app::session().DatabasePath, target);
        QCOMPARE(listed(), (QStringList{"Oak Court", QStringLiteral("Ωμέγα Дом 大楼")}));
        // The program must still be running after the import, not ended by the switch of
        // databases.
        QVERIFY(!fx->seam.ended);
    }

    void declinedOrCancelledKeepsTheDatabaseInUse()
    {
        const QString current = fx->makeDatabase();
        app::screens().show(app::ScreenId::BldgSelect);
        settle();
        // First round: the person declines the import question, so no save window is requested and
        // nothing is read.
        fx->seam.fileChoices.enqueue({source, false});
        fx->seam.answers.enqueue(ui::Answer::No);
        openThroughMenu();

        // Cancel pressed in the progress window while the file is read: the
        // window is shown from the first building on (a small file is read
        // before the usual half second).
        fx->seam.fileChoices.enqueue({source, false});
        fx->seam.answers.enqueue(ui::Answer::Yes);
        fx->seam.fileChoices.enqueue({fx->path("new.mdb"), false});
        // Zero makes the progress window appear at once instead of after its usual delay. The
        // scope guard removes the variable when the test returns, even if a check fails.
        qputenv("TARVIX_TEST_PROGRESS_AFTER_MS", "0");
        const auto usual = qScopeGuard([] { qunsetenv("TARVIX_TEST_PROGRESS_AFTER_MS"); });
        QString shown;
        // A zero-interval timer fires on each pass of the event loop while the import runs inside
        // openThroughMenu. When the progress window is visible, it records title, activity and
        // count, joined by "|", clicks Cancel and stops itself.
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmProgress") && w->isVisible()) {
                    shown = w->windowTitle() + QLatin1Char('|') + w->findChild<QLabel *>("lblWhat")->text() +
                            QLatin1Char('|') + w->findChild<QLabel *>("lblCount")->text();
                    QTest::mouseClick(w->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
                    press.stop();
                }
        });
        press.start(0);
        openThroughMenu();
        // Shows that Cancel was pressed while the first of ten buildings was being read.
        QCOMPARE(shown, QStringLiteral("Importing Buildings|Reading Oak Court|1 of 10"));
        // The question appears once for each round and is followed by the cancellation notice,
        // with no summary because nothing was imported.
        QCOMPARE(fx->seam.texts(), (QStringList{question(), question(),
                                                accessimport::why::cancelled()}));
        QCOMPARE(app::session().DatabasePath, current);
        // Neither the chosen target nor the proposed name may be left on disk after the cancel.
        QVERIFY(!QFile::exists(fx->path("new.mdb")));
        QVERIFY(!QFile::exists(fx->path("old-imported.mdb")));
        // The current database's list is unchanged: only its "Add Location" entry.
        QCOMPARE(listed(), QStringList{"Add Location"});
        QVERIFY(!fx->seam.ended);
    }

    void accessFileThatCannotBeImportedIsNamedWithoutAQuestion()
    {
        fx->makeDatabase();
        app::screens().show(app::ScreenId::BldgSelect);
        settle();
        // Rewrites the source as a password-protected file. Only one file choice is queued and no
        // answer, because the expected result is a single message naming the file and no question.
        jettest::Options locked;
        locked.password = QStringLiteral("pw");
        QVERIFY(jettest::writeJet4File(source, fixtures::buildings(), locked));
        fx->seam.fileChoices.enqueue({source, false});
        openThroughMenu();
        QCOMPARE(fx->seam.texts(), QStringList{accessimport::why::password(source)});
        QCOMPARE(listed(), QStringList{"Add Location"});
    }

    void signOnDialogImportsTheChosenAccessFile()
    {
        QFile setup(fx->path("setup.txt"));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        // A setup file with a port line and a report path, in CRLF lines.
        setup.write("CommPort=2\r\n/r/report.txt\r\n");
        setup.close();
        QFile garbage(fx->path("TarvixRemote.mdb"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of 0x01 in place of a database, so the sign-on finds a file it cannot open
        // and reports why before asking for another.
        garbage.write(QByteArray(4096, '\x01'));
        garbage.close();
        const QString target = fx->path("old-imported.mdb");
        fx->seam.fileChoices.enqueue({source, false});
        fx->seam.answers.enqueue(ui::Answer::Yes);
        fx->seam.fileChoices.enqueue({target, false});
        auto *signOn = qobject_cast<app::frmSignOn *>(app::screens().show(app::ScreenId::SignOn));
        // Calls the timer slot directly instead of waiting for the timer to fire; settle then lets
        // the chooser, import and screen change run.
        signOn->tmrSignOn_Timer();
        settle();
        // The cause comes first, then the file chooser's own words.
        QCOMPARE(fx->seam.texts(), (QStringList{"The file is not a building database (or its first page is damaged). "
                                                "Choose another file.",
                                                "Please Select a Data Base", question(),
                                                fixtures::buildingsSummary()}));
        QCOMPARE(app::session().DatabasePath, target);
        // After the import the sign-on has moved on to the building-selection screen.
        QVERIFY(screen());
        QCOMPARE(listed(), (QStringList{"Oak Court", QStringLiteral("Ωμέγα Дом 大楼")}));
        QVERIFY(!fx->seam.ended);
    }
};

QTEST_MAIN(ImportScreensTest)

#include "tst_importscreens.moc"
