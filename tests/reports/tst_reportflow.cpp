// The one report flow on real files: Save's questions, overwrite and append,
// Save As with setup.txt, Print through the printer layer, Open.
#include "app/appfolder.h"
#include "app/setupfile.h"
#include "reports/reportflow.h"
#include "support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using testsupport::AppFixture;

// Lets QList<ui::Answer> be a data column for the failure rows.
Q_DECLARE_METATYPE(ui::Answer)

namespace {

// An unreadable file gives "<missing>", which makes a comparison fail visibly rather than match
// empty content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The tenant-list form sets "list" and confirmSaveAs, which changes Save's question wording and
// Save As's confirmation.
reports::Report sample(bool tenantList = false)
{
    reports::Report report;
    report.fileLines = {"", "  Oak Court Settings: Database", "last"};
    report.printLines = {{"  Oak Court", 16, true}, {"body"}};
    report.proposedName = "Oak CourtDatabase";
    if (tenantList) {
        report.savedThing = "list";
        report.confirmSaveAs = true;
    }
    return report;
}

// Each of the three file lines ends in CRLF, so the empty first line becomes a leading "\r\n".
const QByteArray kSampleBytes = "\r\n  Oak Court Settings: Database\r\nlast\r\n";

// While it lives, no file of this process may grow past `bytes`: a write
// past it fails with EFBIG, as one onto a full disk fails (SIGXFSZ ignored).
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is set; otherwise a write past the limit would end the
    // process rather than fail. Only the soft limit changes, and the hard maximum is kept.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The destructor restores the old limit first and then the earlier signal handler.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

class ReportFlowTest : public QObject {
    Q_OBJECT
private:
    // A fresh fixture is made in init and dropped in cleanup, so each test starts from a repaired
    // setup.txt in its own folder.
    std::unique_ptr<AppFixture> fx;
    QString setup() { return app::setupFilePath(fx->folder()); }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        app::repairSetupFile(fx->folder()); // as at a first start: line 2 ends in default.txt
    }
    void cleanup() { fx.reset(); }

    // Because setup.txt still names default.txt, Save skips its questions and goes straight to
    // Save As, proposing the name in the "Saved" folder.
    void firstSaveGoesToSaveAs()
    {
        const QString chosen = fx->path("Saved/oak.txt");
        fx->seam.fileChoices.enqueue({chosen, false});
        reports::save(sample());
        QCOMPARE(fx->seam.fileRequests.size(), 1);
        QCOMPARE(fx->seam.fileRequests[0].proposedName, QStringLiteral("Oak CourtDatabase"));
        QCOMPARE(fx->seam.fileRequests[0].folder, QDir(fx->folder()).filePath("Saved"));
        QCOMPARE(fx->seam.fileRequests[0].filter, QStringLiteral("Text documents (*.txt)|*.txt|"));
        QCOMPARE(readAll(chosen), kSampleBytes);
        // setup.txt is rewritten so that its second line holds the chosen path, with CRLF line
        // endings.
        QCOMPARE(readAll(setup()), "CommPort=1\r\n" + chosen.toUtf8() + "\r\n");
        QVERIFY(fx->seam.messages.isEmpty()); // settings and special codes confirm nothing here
        QCOMPARE(app::session().ReportFileName, chosen);
    }

    void saveOverwritesOrAppends()
    {
        const QString chosen = fx->path("Saved/oak.txt");
        QVERIFY(app::rewriteReportPath(fx->folder(), chosen));
        // Yes to "save to" followed by Yes to "overwrite" replaces the file.
        fx->seam.answers << ui::Answer::Yes << ui::Answer::Yes;
        reports::save(sample());
        QCOMPARE(readAll(chosen), kSampleBytes);
        QCOMPARE(fx->seam.messages[0].text, "Do you want to save this file to " + chosen + "?");
        QCOMPARE(fx->seam.messages[0].title, QStringLiteral("Existing File"));
        // The overwrite question ends with a trailing space.
        QCOMPARE(fx->seam.messages[1].text, QStringLiteral("Do you want to overwrite the existing file? "));
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Your data has been saved"));

        fx->seam.clear();
        // Answering No to overwrite appends: the file then holds the report twice, one copy
        // directly after the other.
        fx->seam.answers << ui::Answer::Yes << ui::Answer::No;
        reports::save(sample(true));
        QCOMPARE(fx->seam.messages[0].text, "Do you want to save this list to " + chosen + "?");
        QCOMPARE(readAll(chosen), kSampleBytes + kSampleBytes); // a second whole report after the first
    }

    // Answering No to the first question leads to the file dialog, and the report is written to
    // the newly chosen path.
    void saveAnsweredNoRunsSaveAsWhichConfirmsOnlyForTheTenantList()
    {
        QVERIFY(app::rewriteReportPath(fx->folder(), fx->path("Saved/old.txt")));
        const QString chosen = fx->path("Saved/new.txt");
        fx->seam.answers << ui::Answer::No;
        fx->seam.fileChoices.enqueue({chosen, false});
        reports::save(sample(true));
        QCOMPARE(readAll(chosen), kSampleBytes);
        QCOMPARE(fx->seam.lastText(), QStringLiteral("Your data has been saved"));
    }

    // A report too large for what the disk still takes: overwrite, append
    // and Save As each keep the file as it was and say why; none says saved.
    void aReportThatCannotBeWrittenWholeKeepsTheOldFile_data()
    {
        QTest::addColumn<QList<ui::Answer>>("answers");
        QTest::newRow("overwrite") << QList<ui::Answer>{ui::Answer::Yes, ui::Answer::Yes};
        QTest::newRow("append") << QList<ui::Answer>{ui::Answer::Yes, ui::Answer::No};
        QTest::newRow("save as") << QList<ui::Answer>{ui::Answer::No};
    }
    void aReportThatCannotBeWrittenWholeKeepsTheOldFile()
    {
        QFETCH(QList<ui::Answer>, answers);
        const QString chosen = fx->path("Saved/oak.txt");
        QVERIFY(app::rewriteReportPath(fx->folder(), chosen));
        // The existing file is 300 bytes. Each added line such as "  0 Tenant number 0" is at
        // least 21 bytes with CRLF, so the 100 lines exceed the 1024-byte limit.
        const QByteArray old(300, 'o');
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        file.close();
        reports::Report large = sample(true);
        for (int line = 0; line < 100; ++line)
            large.fileLines << QStringLiteral("  %1 Tenant number %1").arg(line);
        fx->seam.answers << answers;
        fx->seam.fileChoices.enqueue({chosen, false});
        {
            // The limit lives only inside this block, so it is lifted before the checks read any
            // files.
            const FileSizeLimit limit(1024);
            reports::save(large);
        }
        QCOMPARE(readAll(chosen), old);
        QCOMPARE(fx->seam.lastText(), chosen + " could not be written: the file would be larger than this system "
                                               "allows a file to be. The file as it was is kept.");
        QVERIFY(!fx->seam.texts().contains("Your data has been saved"));
        // Hidden files are listed too, so no temporary or partial file may remain next to oak.txt.
        QCOMPARE(QDir(fx->path("Saved")).entryList(QDir::Files | QDir::Hidden), QStringList{"oak.txt"});
    }

    void aNameTypedWithoutExtensionIsSavedAsText()
    {
        // Proposed as the building's name and data set; typed as it is, it is listed by Open.
        fx->seam.fileChoices.enqueue({fx->path("Saved/Oak CourtDatabase"), false});
        reports::saveAs(sample());
        QCOMPARE(fx->seam.fileRequests[0].proposedName, QStringLiteral("Oak CourtDatabase"));
        // The dialog is asked for a "txt" default suffix, and a name typed without an extension is
        // written with ".txt" added.
        QCOMPARE(fx->seam.fileRequests[0].defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(readAll(fx->path("Saved/Oak CourtDatabase.txt")), kSampleBytes);
        QVERIFY(!QFile::exists(fx->path("Saved/Oak CourtDatabase")));
    }

    void saveAsWithoutANameKeepsTheReportPath()
    {
        const QByteArray before = readAll(setup());
        // No choice is queued here, so the dialog returns no name. The user is told why, and
        // setup.txt stays byte-for-byte the same.
        reports::saveAs(sample()); // the dialog returns no name
        QCOMPARE(fx->seam.texts(), (QStringList{"This save was not successful because no filename was entered."}));
        QCOMPARE(readAll(setup()), before);

        fx->seam.clear();
        // The second value marks a failed dialog, which ends Save As without a message.
        fx->seam.fileChoices.enqueue({QString(), true}); // the dialog itself failed: silent
        reports::saveAs(sample());
        QVERIFY(fx->seam.messages.isEmpty());
    }

    void unreadableSetupEndsSaveSilently()
    {
        // Without setup.txt, Save stops before any question or dialog.
        QFile::remove(setup());
        reports::save(sample());
        QVERIFY(fx->seam.messages.isEmpty());
        QVERIFY(fx->seam.fileRequests.isEmpty());
    }

    // Says why, and never that it was saved.
    void unwritableReportSaysWhyAndKeepsTheOldFile()
    {
        // The parent folder does not exist, so the write fails with that reason and no file is
        // created.
        const QString chosen = fx->path("Saved/missing-folder/oak.txt");
        fx->seam.fileChoices.enqueue({chosen, false});
        reports::saveAs(sample(true));
        QCOMPARE(fx->seam.texts(), QStringList{chosen + " could not be written: the folder does not exist. "
                                                        "The file as it was is kept."});
        QVERIFY(!QFile::exists(chosen));
    }

    void printGoesThroughThePrinter()
    {
        const QString pdf = fx->path("report.pdf");
        int resolution = 0;
        // The dialog hook records the printer's resolution and sends the output to a PDF file
        // instead of a device.
        fx->seam.onPrinterDialog = [&](QPrinter &printer) {
            resolution = printer.resolution();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QList<reports::PrintLine> many;
        for (int i = 0; i < 150; ++i) // more than a page
            many << reports::PrintLine{QString::number(i)};
        reports::Report report = sample();
        report.printLines += many;
        reports::print(report);
        QVERIFY(resolution >= 300); // high resolution
        const QByteArray printed = readAll(pdf);
        QVERIFY(printed.startsWith("%PDF"));
        // Every "/Type /Pages" also contains "/Type /Page", so subtracting it leaves the count of
        // page objects alone.
        const qsizetype pages = printed.count("/Type /Page") - printed.count("/Type /Pages");
        QVERIFY2(pages > 1, "a long printout goes on to further pages");
    }

    void openShowsTheChosenReport()
    {
        int shown = 0;
        app::screens().registerScreen(app::ScreenId::OpenFile, [&] {
            ++shown;
            struct Viewer final : app::Screen {
                Viewer() : app::Screen(app::ScreenId::OpenFile) {}
                void load() override {}
            };
            return new Viewer;
        });
        fx->seam.fileChoices.enqueue({fx->path("Saved/a.txt"), false});
        reports::open();
        // Open uses the file dialog with the title "Open", stores the chosen path as ViewFileName
        // and shows the screen once.
        QCOMPARE(fx->seam.fileRequests[0].title, QStringLiteral("Open"));
        QCOMPARE(app::session().ViewFileName, fx->path("Saved/a.txt"));
        QCOMPARE(shown, 1);
    }
};

// Returns qExec's result, which main adds to the other two.
int runReportFlowTest(int argc, char **argv)
{
    ReportFlowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_reportflow.moc"
