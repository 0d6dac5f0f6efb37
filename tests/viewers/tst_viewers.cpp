// The help viewer, the saved-report viewer and the about box on real files.
#include "app/appfolder.h"
#include "support/appfixture.h"
#include "support/unprivileged.h"
#include "viewers/frmabout.h"
#include "viewers/frmhelpfile.h"
#include "viewers/frmopenfile.h"
#include "viewers/helptopics.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>

using testsupport::AppFixture;
using testsupport::settle;

namespace {

// Answers "<missing>" when the file cannot be opened, so a missing file never compares equal to
// any expected contents, not even to an empty QByteArray.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are made first, so paths such as "help files/..." or "root/usr/share/..." can be
// written on a new fixture. A failed open records a failure and returns from this helper only, and
// the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ViewersTest : public QObject {
    Q_OBJECT
private:
    // Made new in init and destroyed in cleanup, so each test function starts with its own
    // fixture, with its own path() and its own seam of messages, answers and printer-dialog
    // handler.
    std::unique_ptr<AppFixture> fx;

    // The screen must be shown, because find(id) is dereferenced at once. The text box is found by
    // its object name.
    QPlainTextEdit *display(app::ScreenId id)
    {
        return app::screens().find(id)->findChild<QPlainTextEdit *>("txtFileDisplay");
    }
    // Runs the menu action as a user choice would, then settles so that closing, questions and
    // printing finish before the test looks at the results.
    void trigger(app::ScreenId id, const char *action)
    {
        app::screens().find(id)->findChild<QAction *>(action)->trigger();
        settle();
    }

private Q_SLOTS:
    // The fixture is new for each test, so the three viewer factories are registered again each
    // time.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        app::screens().registerScreen(app::ScreenId::HelpFile, [] { return new viewers::frmHelpFile; });
        app::screens().registerScreen(app::ScreenId::OpenFile, [] { return new viewers::frmOpenFile; });
        app::screens().registerScreen(app::ScreenId::About, [] { return new viewers::frmAbout; });
        // The viewers open over a screen that stays; closing the last screen would end the program.
        app::screens().show(app::ScreenId::About);
    }
    void cleanup() { fx.reset(); }

    // Only the not-found dialog's screen name leads to the help file the test writes. An unknown
    // name and a screen with no help file both leave the display empty.
    void helpFollowsTheCallingScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not-found dialog") << "NotFound" << "Check the cable.";
        QTest::newRow("unknown name") << "Tenants" << "";
        QTest::newRow("no file for the screen") << "Connect" << "";
    }
    void helpFollowsTheCallingScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, shown);
        // This copy sits in the application folder's "help files" folder, the first place
        // helpFilePath looks.
        writeFile(fx->path("help files/helpnotfound.txt"), "Check the cable.");
        // The viewer picks its topic from CurrentScreen, so the name must be set before show().
        app::session().CurrentScreen = screen;
        auto *viewer = app::screens().show(app::ScreenId::HelpFile);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Tarvix Help"));
        QCOMPARE(display(app::ScreenId::HelpFile)->toPlainText(), shown);
        QVERIFY(display(app::ScreenId::HelpFile)->isReadOnly());
        QCOMPARE(viewers::helpFileName("SpecialCodes"), QStringLiteral("helpspecial.txt"));
    }

    // The application folder's copy first, then the one beside the program,
    // then an installed copy's shared help folder.
    void helpIsFoundWhereverTheProgramIsInstalled()
    {
        // Only the shared copy exists at first. It lies at share/tarvix/help beside the usr/bin
        // folder passed in.
        const QString installedBin = fx->path("root/usr/bin");
        const QString shared = fx->path("root/usr/share/tarvix/help/helpsettings.txt");
        writeFile(shared, "installed");
        QDir().mkpath(installedBin);
        QCOMPARE(viewers::helpFilePath("helpsettings.txt", installedBin), shared);

        // A build folder with its own "help files" folder beside the program is served from there.
        const QString buildBin = fx->path("build/bin");
        writeFile(buildBin + "/help files/helpsettings.txt", "beside");
        QCOMPARE(viewers::helpFilePath("helpsettings.txt", buildBin), buildBin + "/help files/helpsettings.txt");

        // Once the application folder has its own copy, that copy wins, even for installedBin,
        // which also has a shared copy.
        writeFile(fx->path("help files/helpsettings.txt"), "own");
        QCOMPARE(viewers::helpFilePath("helpsettings.txt", installedBin), fx->path("help files/helpsettings.txt"));
    }

    void savedReportViewer()
    {
        const QString report = fx->path("Saved/Oak CourtDatabase");
        // Stored with CRLF endings; the display shows plain newlines.
        writeFile(report, "line one\r\nline two\r\n");
        app::session().ViewFileName = report;
        app::screens().show(app::ScreenId::OpenFile);
        QCOMPARE(display(app::ScreenId::OpenFile)->toPlainText(), QStringLiteral("line one\nline two\n"));
        // Nothing was edited, so no question is asked, the viewer is unloaded and the file keeps
        // its bytes.
        trigger(app::ScreenId::OpenFile, "mnuFileClose"); // unchanged: nothing asked
        QVERIFY(fx->seam.messages.isEmpty());
        QVERIFY(!app::screens().find(app::ScreenId::OpenFile));
        QCOMPARE(readAll(report), QByteArray("line one\r\nline two\r\n"));

        app::screens().show(app::ScreenId::OpenFile);
        display(app::ScreenId::OpenFile)->setPlainText("edited\nagain");
        // The answer is queued before the close, because the question is asked while the action
        // runs. No leaves the file as it was.
        fx->seam.answers.enqueue(ui::Answer::No);
        trigger(app::ScreenId::OpenFile, "mnuFileClose");
        QCOMPARE(fx->seam.lastText(), QStringLiteral("This file has changed.  Would you like to save the changes?"));
        QCOMPARE(fx->seam.messages.last().icon, ui::Icon::None);
        QCOMPARE(readAll(report), QByteArray("line one\r\nline two\r\n"));

        app::screens().show(app::ScreenId::OpenFile);
        display(app::ScreenId::OpenFile)->setPlainText("edited\nagain");
        // Yes writes the text back with CRLF endings and a final CRLF the edited text lacked:
        // "edited\nagain" becomes "edited\r\nagain\r\n".
        fx->seam.answers.enqueue(ui::Answer::Yes);
        trigger(app::ScreenId::OpenFile, "mnuFileClose");
        QCOMPARE(readAll(report), QByteArray("edited\r\nagain\r\n"));
    }

    // A report the user may read but not write shows and prints; only a save
    // would need to write it.
    void reportTheUserMayOnlyReadShowsAndPrints()
    {
        // When a status comes back, the test body ran in another process and only its exit status
        // is checked here. Otherwise the body runs in this process.
        if (const std::optional<int> status = testsupport::rerunUnprivileged("reportTheUserMayOnlyReadShowsAndPrints")) {
            QCOMPARE(*status, 0);
            return;
        }
        const QString report = fx->path("Saved/oak.txt");
        writeFile(report, "line one\r\nline two\r\n");
        // All write bits are removed. The next line proves this user really cannot open the file
        // for writing.
        QVERIFY(QFile::setPermissions(report, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(!QFile(report).open(QIODevice::ReadWrite)); // really read-only for this user
        app::session().ViewFileName = report;
        app::screens().show(app::ScreenId::OpenFile);
        QCOMPARE(display(app::ScreenId::OpenFile)->toPlainText(), QStringLiteral("line one\nline two\n"));

        const QString pdf = fx->path("printed.pdf");
        // The seam calls this handler for the printer dialog. It sends output to a PDF file and
        // returns true, as an accepted dialog would.
        fx->seam.onPrinterDialog = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        trigger(app::ScreenId::OpenFile, "mnuFilePrint");
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(readAll(report), QByteArray("line one\r\nline two\r\n"));
    }

    void missingReportOpensEmptyAndIsMade()
    {
        // The file does not exist yet; only its folder is made.
        const QString report = fx->path("Saved/new.txt");
        QDir().mkpath(fx->path("Saved"));
        app::session().ViewFileName = report;
        app::screens().show(app::ScreenId::OpenFile);
        QCOMPARE(display(app::ScreenId::OpenFile)->toPlainText(), QString());
        // Empty rather than "<missing>", so opening the viewer created the file.
        QCOMPARE(readAll(report), QByteArray());

        app::session().ViewFileName.clear(); // a cancelled Open dialog
        // Unloading and settling makes the next show() build a new viewer that reads the cleared
        // name.
        app::screens().unload(app::ScreenId::OpenFile);
        settle();
        app::screens().show(app::ScreenId::OpenFile);
        QCOMPARE(display(app::ScreenId::OpenFile)->toPlainText(), QString());
    }

    void printingUsesTheStoredFile()
    {
        // Six empty lines come first, then each stored line indented by nine spaces. The trailing
        // CRLF adds no extra line.
        QCOMPARE(viewers::storedFilePrintLines("a\r\nb\r\n"),
                 (QList<reports::PrintLine>{{}, {}, {}, {}, {}, {}, {"         a"}, {"         b"}}));
        const QString report = fx->path("Saved/r.txt");
        writeFile(report, "stored\r\n");
        app::session().ViewFileName = report;
        app::screens().show(app::ScreenId::OpenFile);
        // The edit is not saved. Printing reads the stored file, and here only the PDF header is
        // checked.
        display(app::ScreenId::OpenFile)->setPlainText("not yet saved");
        const QString pdf = fx->path("printout.pdf");
        fx->seam.onPrinterDialog = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        trigger(app::ScreenId::OpenFile, "mnuFilePrint");
        QVERIFY(readAll(pdf).startsWith("%PDF"));

        // With no handler, the dialog counts as cancelled. printerDialogs counts both dialogs, the
        // accepted one and this one.
        fx->seam.onPrinterDialog = nullptr; // cancelled: nothing printed, nothing said
        QFile::remove(pdf);
        trigger(app::ScreenId::OpenFile, "mnuFilePrint");
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(fx->seam.printerDialogs, 2);
        QVERIFY(fx->seam.messages.isEmpty());
    }

    void aboutShowsTheVersion()
    {
        auto *about = app::screens().show(app::ScreenId::About);
        QCOMPARE(about->windowTitle(), QStringLiteral("Tarvix"));
        QCOMPARE(about->findChild<QLabel *>("lblName")->text(), QStringLiteral("Tarvix PC Programmer"));
        QCOMPARE(about->findChild<QLabel *>("lblVersion")->text(), app::programVersionText());
    }
};

QTEST_MAIN(ViewersTest)
#include "tst_viewers.moc"
