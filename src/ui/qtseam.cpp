/*
 * Serves the seam with Qt's own dialogs, each parented to ownerWindow() as it opens. A message
 * maps the program's icon and button enums onto a QMessageBox, widens it to its title, runs it
 * modally and maps the result back to an Answer; the file dialogs convert the pipe filter with
 * qtFilter.
 */
#include "ui/qtseam.h"
#include "ui/ownerwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

namespace ui {

QString qtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read in pairs, and an odd last part is dropped. Example: "Text|*.txt|All|*.*"
    // becomes "Text (*.txt);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Qt reads the patterns from the parentheses; descriptions that
        // already show them need nothing added.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(parts[i + 1]);
        entries << description;
    }
    return entries.join(QStringLiteral(";;"));
}

void fitToTitle(QMessageBox &box)
{
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true); // most title bars draw the title bold
    // Example: a title measuring 200 pixels asks for a spacer 320 pixels wide.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    // The box takes its width from its layout's minimum; a spacer raises it.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

Answer QtSeam::message(const Message &m)
{
    QMessageBox box(ownerWindow());
    box.setWindowTitle(m.title);
    box.setText(m.text);
    switch (m.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    switch (m.buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    fitToTitle(box);
    // Yes, No and Cancel map directly; any other result becomes Ok, except in a Yes/No box, where
    // it counts as No.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return m.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

FileChoice QtSeam::openFile(const FileDialogRequest &r)
{
    QString folder = r.folder;
    // A proposed name is joined onto the folder so the dialog starts on that name; with no name,
    // the folder alone is passed.
    if (!r.proposedName.isEmpty())
        folder = QDir(folder).filePath(r.proposedName);
    // A cancelled dialog returns an empty path, which FileChoice reads as no choice; failed stays
    // false here.
    return {QFileDialog::getOpenFileName(ownerWindow(), r.title, folder,
                                         qtFilter(r.filter)),
            false};
}

FileChoice QtSeam::saveFile(const FileDialogRequest &r)
{
    QString folder = r.folder;
    if (!r.proposedName.isEmpty())
        folder = QDir(folder).filePath(r.proposedName);
    // A dialog object rather than the static helper, so that a default suffix can be set.
    QFileDialog dialog(ownerWindow(), r.title, folder, qtFilter(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(r.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().first(), false};
}

bool QtSeam::choosePrinter(QPrinter &printer)
{
    QPrintDialog dialog(&printer, ownerWindow());
    return dialog.exec() == QDialog::Accepted;
}

void QtSeam::leaveMainLoop()
{
    // closeAllWindows sends each top-level window its close event before exit(0) tells the main
    // loop to return.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

} // namespace ui
