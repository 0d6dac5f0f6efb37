#pragma once
#include "ui/seam.h"

class QMessageBox;

namespace ui {

// Room a window manager's title bar takes beside the title: the window's
// icon, its buttons and their padding.
inline constexpr int kTitleBarRoom = 120;

// Widens a message box, once its title, text and buttons are set, so that the
// title bar shows the whole title: Qt sizes a box by its text alone and the
// window manager cuts a title wider than the box.
void fitToTitle(QMessageBox &box);

// Turns "Description|pattern|..." into Qt's "Description (pattern);;..." form.
QString qtFilter(const QString &pipeFilter);

// The seam of the real program: Qt's own message boxes and dialogs.
class QtSeam final : public Seam {
public:
    Answer message(const Message &m) override;
    FileChoice openFile(const FileDialogRequest &r) override;
    FileChoice saveFile(const FileDialogRequest &r) override;
    bool choosePrinter(QPrinter &printer) override;

protected:
    void leaveMainLoop() override;
};

} // namespace ui
