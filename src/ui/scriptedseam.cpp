/*
 * A test seam that installs itself as the global seam for its lifetime, records every request, and
 * answers from queues that the test fills beforehand.
 */
#include "ui/scriptedseam.h"

#include <QFileInfo>

namespace ui {

ScriptedSeam::ScriptedSeam() { setSeam(this); }

ScriptedSeam::~ScriptedSeam()
{
    // It uninstalls only while it is still the seam in force, so a seam set later is left in
    // place.
    if (&seam() == this)
        setSeam(nullptr);
}

Answer ScriptedSeam::message(const Message &m)
{
    messages << m;
    // OK-only notices take no scripted answer; only questions dequeue one, so the answers line up
    // with the questions alone.
    if (m.buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers.isEmpty()) {
        ++unscriptedQuestions;
        return Answer::No;
    }
    return answers.dequeue();
}

FileChoice ScriptedSeam::openFile(const FileDialogRequest &r)
{
    fileRequests << r;
    return fileChoices.isEmpty() ? FileChoice{} : fileChoices.dequeue();
}

FileChoice ScriptedSeam::saveFile(const FileDialogRequest &r)
{
    fileRequests << r;
    FileChoice choice = fileChoices.isEmpty() ? FileChoice{} : fileChoices.dequeue();
    // As a save dialog does: a name typed without an extension gets the default one.
    const QFileInfo chosen(choice.path);
    // Example: "out" with suffix "txt" becomes "out.txt"; "out.csv", a folder or an empty path
    // stays as it is.
    if (!choice.path.isEmpty() && !r.defaultSuffix.isEmpty() && chosen.suffix().isEmpty() && !chosen.isDir())
        choice.path += QLatin1Char('.') + r.defaultSuffix;
    return choice;
}

bool ScriptedSeam::choosePrinter(QPrinter &printer)
{
    ++printerDialogs;
    return onPrinterDialog && onPrinterDialog(printer);
}

QStringList ScriptedSeam::texts() const
{
    QStringList all;
    for (const Message &m : messages)
        all << m.text;
    return all;
}

void ScriptedSeam::clear()
{
    messages.clear();
    fileRequests.clear();
    // The scripted queues and ended are kept.
    unscriptedQuestions = 0;
}

void ScriptedSeam::leaveMainLoop() { ended = true; }

} // namespace ui
