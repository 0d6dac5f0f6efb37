#pragma once
#include "ui/seam.h"

namespace ui {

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
