/*
 * Shows the help text of the screen recorded in the session's CurrentScreen in a plain-text box,
 * with Close and Exit menu items. load() clears the box first. A screen with no help file, or a
 * file that does not open, therefore leaves the box empty. The font is picked from the text
 * itself, and the box's minimum width is grown to fit the widest line. Close unloads only this
 * screen through the screen registry; Exit ends the whole program through the seam.
 */
#include "viewers/frmhelpfile.h"
#include "app/sessionstate.h"
#include "ui/dialogkeys.h"
#include "ui/fixedfont.h"
#include "ui/seam.h"
#include "ui_frmHelpFile.h"
#include "viewers/helptopics.h"

#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace viewers {

frmHelpFile::frmHelpFile(QWidget *parent) : app::Screen(app::ScreenId::HelpFile, parent), ui(new Ui::frmHelpFile)
{
    ui->setupUi(this);
    connect(ui->mnuFileClose, &QAction::triggered, this, &frmHelpFile::mnuFileClose_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmHelpFile::mnuFileExit_Click);
    // The callback given to makeDialog is the Close menu's handler, so it unloads the screen the
    // same way the menu does.
    ui::makeDialog(this, nullptr, [this] { mnuFileClose_Click(); });
}

frmHelpFile::~frmHelpFile() { delete ui; }

void frmHelpFile::load()
{
    ui->txtFileDisplay->clear();
    const QString name = helpFileName(app::session().CurrentScreen);
    if (name.isEmpty())
        return;
    QFile file(helpFilePath(name));
    // Text mode turns CR LF into LF on reading, so the split on '\n' below leaves no stray CR to
    // widen a line.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    // The texts line up their columns with blanks.
    QPlainTextEdit *box = ui->txtFileDisplay;
    box->setFont(ui::equalAdvanceFont(font(), text));
    // Lines are never broken, which would split the columns of a table: the
    // box is as wide as the widest line.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(box->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Needed width is the widest line, plus the frame on both sides, the scroll bar, the document
    // margin on both sides and one average character of slack. For example, 640 + 2×1 + 16 + 2×4 +
    // 8 gives 674. Taking the max with the current minimum means the box only ever grows.
    box->setMinimumWidth(std::max(box->minimumWidth(),
                                  widest + 2 * box->frameWidth() + box->verticalScrollBar()->sizeHint().width() +
                                      int(2 * box->document()->documentMargin()) + metrics.averageCharWidth()));
    // The text goes in after the font, wrap mode and width are set, so it is laid out once with
    // all of them.
    box->setPlainText(text);
}

void frmHelpFile::mnuFileClose_Click() { app::screens().unload(app::ScreenId::HelpFile); }

void frmHelpFile::mnuFileExit_Click() { ui::seam().endProgram(); }

} // namespace viewers
