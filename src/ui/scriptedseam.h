#pragma once
// The seam of the tests: records every message and dialog request, answers from
// scripted queues, and notes the program's end instead of leaving.
#include "ui/seam.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace ui {

class ScriptedSeam final : public Seam {
public:
    ScriptedSeam();
    ~ScriptedSeam() override;

    Answer message(const Message &m) override;
    FileChoice openFile(const FileDialogRequest &r) override;
    FileChoice saveFile(const FileDialogRequest &r) override;
    bool choosePrinter(QPrinter &printer) override;

    // Answers for questions, in order; an unscripted question is answered No
    // and counted in unscriptedQuestions.
    QQueue<Answer> answers;
    QQueue<FileChoice> fileChoices; // unscripted dialogs are cancelled
    // Answers the printer dialog (a test may point the printer at a PDF
    // file); unset, the dialog is cancelled.
    std::function<bool(QPrinter &)> onPrinterDialog;
    int printerDialogs = 0;

    QList<Message> messages;
    QList<FileDialogRequest> fileRequests;
    int unscriptedQuestions = 0;
    bool ended = false;

    QStringList texts() const;
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear();

protected:
    void leaveMainLoop() override;
};

} // namespace ui
