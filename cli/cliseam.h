#pragma once
// The seam of the command-line tool: a message goes to standard error, a
// question is answered No (nobody is there to answer it), and no dialog opens.
#include "ui/seam.h"

namespace cli {

class CliSeam final : public ui::Seam {
public:
    ui::Answer message(const ui::Message &m) override;
    ui::FileChoice openFile(const ui::FileDialogRequest &) override { return {QString(), true}; }
    ui::FileChoice saveFile(const ui::FileDialogRequest &) override { return {QString(), true}; }
    bool choosePrinter(QPrinter &) override { return false; }

protected:
    void leaveMainLoop() override {}
};

} // namespace cli
