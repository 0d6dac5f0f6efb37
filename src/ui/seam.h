#pragma once
// The program's only window onto the user's modal choices and onto its own end:
// message boxes, file and printer dialogs, "end the program". Screens call these
// instead of Qt directly so tests can script the answers and read every message.
#include <QObject>
#include <QString>

class QPrinter;

namespace ui {

enum class Icon { None, Question, Critical, Exclamation, Information };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// The filter is written as "Description|pattern|Description|pattern".
struct FileDialogRequest {
    QString title;
    QString filter;
    QString folder;
    QString proposedName;
    // A name typed without an extension gets this one (save dialogs).
    QString defaultSuffix = {};
};

// An empty path means the user chose nothing; failed means the dialog itself broke.
struct FileChoice {
    QString path;
    bool failed = false;
};

class Seam : public QObject {
    Q_OBJECT
public:
    virtual Answer message(const Message &m) = 0;
    virtual FileChoice openFile(const FileDialogRequest &r) = 0;
    virtual FileChoice saveFile(const FileDialogRequest &r) = 0;
    // False when the user cancels or the dialog fails.
    virtual bool choosePrinter(QPrinter &printer) = 0;

    // Ends the program at once: every event loop is told to leave and the
    // caller must return without touching anything further.
    void endProgram();
    bool ending() const { return m_ending; }

Q_SIGNALS:
    void programEnding();

protected:
    virtual void leaveMainLoop() = 0;

private:
    bool m_ending = false;
};

// The seam in force; set once at start-up (or by a test fixture).
Seam &seam();
void setSeam(Seam *s);
bool hasSeam();

// The three message shapes the program uses.
void notice(const QString &text);                         // OK, no icon, program title
void critical(const QString &text);                       // OK, critical icon, program title
void criticalThenEnd(const QString &text);                // critical(text), then the program ends
bool askYesNo(const QString &text, const QString &title); // Yes/No, question icon

} // namespace ui
