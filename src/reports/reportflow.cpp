/*
 * Runs the file and print actions shared by every report. save reads the last report path from the
 * setup file. It either writes there, after asking whether to overwrite or append, or hands over
 * to saveAs when no real file has been chosen yet or the user declines. saveAs asks for a name in
 * the Saved folder, records it in the session and the setup file, then overwrites that file. print
 * and open go through the UI seam's dialogs, and open passes the chosen path to the viewer screen
 * through the session.
 */
#include "reports/reportflow.h"
#include "app/appfolder.h"
#include "app/screens.h"
#include "app/sessionstate.h"
#include "app/savedfile.h"
#include "app/setupfile.h"
#include "ui/seam.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace reports {

namespace {

const QString kExistingFile = QStringLiteral("Existing File");
const QString kSaved = QStringLiteral("Your data has been saved");

// The report's file whole or as it was, and a word when it stays as it was.
bool savedOrSaid(const QString &path, const QString &failed)
{
    // An empty failure text from the whole-file write means it succeeded; any other text is shown
    // to the user and the caller gets false.
    if (failed.isEmpty())
        return true;
    ui::notice(app::notWrittenMessage(path, failed));
    return false;
}

bool overwrite(const QString &path, const QByteArray &bytes) { return savedOrSaid(path, app::saveWhole(path, bytes)); }

bool append(const QString &path, const QByteArray &bytes) { return savedOrSaid(path, app::appendWhole(path, bytes)); }

} // namespace

QString reportFolder() { return QDir(app::appFolder()).filePath(QStringLiteral("Saved")); }

void save(const Report &report)
{
    app::SessionState &s = app::session();
    const std::optional<QString> reportPath = app::readReportPath(app::appFolder());
    // A missing or empty report path in the setup file ends the save with no message.
    if (!reportPath || reportPath->isEmpty())
        return;
    s.ReportFileName = *reportPath;
    // A stored path ending in "default.txt" counts as no file chosen yet, so the user goes to Save
    // As. right(11) takes exactly the length of "default.txt".
    if (s.ReportFileName.right(11) == QLatin1String("default.txt")) {
        saveAs(report);
        return;
    }
    const QString question =
        QStringLiteral("Do you want to save this %1 to %2?").arg(report.savedThing, s.ReportFileName);
    if (!ui::askYesNo(question, kExistingFile)) {
        saveAs(report);
        return;
    }
    const QByteArray bytes = fileBytes(report.fileLines);
    // Yes replaces the file with this report; No adds this report after what the file already
    // holds.
    const bool written = ui::askYesNo(QStringLiteral("Do you want to overwrite the existing file? "), kExistingFile)
                             ? overwrite(s.ReportFileName, bytes)
                             : append(s.ReportFileName, bytes);
    if (written)
        ui::notice(kSaved);
}

void saveAs(const Report &report)
{
    app::SessionState &s = app::session();
    const ui::FileChoice choice =
        ui::seam().saveFile({QString(), kReportFilter, reportFolder(), report.proposedName, kReportSuffix});
    if (choice.failed)
        return;
    if (choice.path.isEmpty()) {
        // An empty report path would send every later Save here again: keep the old one.
        ui::notice(QStringLiteral("This save was not successful because no filename was entered."));
        return;
    }
    s.ReportFileName = choice.path;
    // If the setup file cannot be rewritten, the report is not written either, though the session
    // already holds the new name.
    if (!app::rewriteReportPath(app::appFolder(), s.ReportFileName))
        return;
    // Only reports with confirmSaveAs say they were saved; a failed write has already shown its
    // own message through savedOrSaid.
    if (overwrite(s.ReportFileName, fileBytes(report.fileLines)) && report.confirmSaveAs)
        ui::notice(kSaved);
}

bool printLines(QPrinter &printer, const QList<PrintLine> &lines)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    int y = 0;
    for (const PrintLine &line : lines) {
        QFont font(QStringLiteral("Courier"), line.pointSize);
        font.setStyleHint(QFont::TypeWriter);
        font.setBold(line.bold);
        painter.setFont(font);
        const QFontMetrics metrics(font, &printer);
        // A line that would run past the bottom starts a new page, unless it is the first line on
        // its page (y is 0). A line taller than the page is therefore drawn once rather than
        // starting empty pages without end.
        if (y + metrics.height() > page.height() && y > 0) {
            if (!printer.newPage())
                return false;
            y = 0;
        }
        // drawText places text by its baseline, so the ascent is added to put the top of the line
        // at y.
        painter.drawText(0, y + metrics.ascent(), line.text);
        y += metrics.height();
    }
    return painter.end();
}

void print(const Report &report)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!ui::seam().choosePrinter(printer))
        return;
    // A failed print ends silently, as the flow's rule for printer failures has it.
    printLines(printer, report.printLines);
}

void open()
{
    const ui::FileChoice choice =
        ui::seam().openFile({QStringLiteral("Open"), kReportFilter, reportFolder(), QString()});
    // A cancelled or failed dialog leaves ViewFileName unchanged and opens no viewer.
    if (choice.failed)
        return;
    app::session().ViewFileName = choice.path;
    app::screens().show(app::ScreenId::OpenFile);
}

} // namespace reports
