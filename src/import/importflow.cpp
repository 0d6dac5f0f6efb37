/*
 * Leads the user through one import from the screen's side. A refusal from checkSource is shown
 * and ends it. Otherwise a yes/no question names the proposed file, a save dialog picks the real
 * path, and AccessImport runs while a progress window shows its steps and can cancel it. The
 * outcome's message is always shown at the end, and only an Imported outcome returns the chosen
 * path.
 */
#include "import/importflow.h"
#include "import/accessimport.h"
#include "ui/programtitle.h"
#include "ui/progresswindow.h"
#include "ui/seam.h"
#include "ui/waitstate.h"

#include <QFileInfo>

namespace accessimport {

std::optional<QString> offerImport(const QString &source, QWidget *parent)
{
    if (const Outcome checked = checkSource(source); checked.status != Outcome::Imported) {
        ui::notice(checked.message);
        return std::nullopt;
    }
    const QFileInfo info(source);
    const QString proposed = proposedImportPath(info.absoluteFilePath());
    if (!ui::askYesNo(importQuestion(QFileInfo(proposed).fileName()), ui::kProgramTitle))
        return std::nullopt;
    const ui::FileChoice choice = ui::seam().saveFile({QStringLiteral("Save Imported Database As"),
                                                       QStringLiteral("Database Files (*.mdb)|*.mdb"),
                                                       info.absolutePath(), QFileInfo(proposed).fileName(),
                                                       QStringLiteral("mdb")});
    // A failed or dismissed dialog ends the import quietly, without any notice.
    if (choice.failed || choice.path.isEmpty())
        return std::nullopt;

    AccessImport import(source, choice.path);
    Outcome outcome;
    {
        ui::ProgressWindow window(kImportCaption, parent);
        const ui::Progress progress = window.progress();
        QObject::connect(&import, &AccessImport::progress, &window, [progress](const QString &name, int done, int total) {
            progress(done, total, QStringLiteral("Reading %1").arg(name));
        });
        // The child may be deep in one large table: Cancel stops it at once.
        QObject::connect(&window, &ui::ProgressWindow::cancelRequested, &import, &AccessImport::cancel);
        ui::WaitScope wait;
        outcome = import.run();
    }
    ui::notice(outcome.message);
    if (outcome.status != Outcome::Imported)
        return std::nullopt;
    return choice.path;
}

} // namespace accessimport
