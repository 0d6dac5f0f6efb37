/*
 * Holds the single global seam pointer and builds the program's standard message shapes on top of
 * it.
 */
#include "ui/seam.h"
#include "ui/programtitle.h"

namespace ui {

namespace {
Seam *g_seam = nullptr;
}

Seam &seam()
{
    Q_ASSERT_X(g_seam, "ui::seam", "no seam installed");
    return *g_seam;
}

void setSeam(Seam *s) { g_seam = s; }

bool hasSeam() { return g_seam != nullptr; }

void Seam::endProgram()
{
    // A second call returns at once, so programEnding is emitted and leaveMainLoop is called only
    // once per seam.
    if (m_ending)
        return;
    m_ending = true;
    Q_EMIT programEnding();
    leaveMainLoop();
}

void notice(const QString &text)
{
    seam().message({text, kProgramTitle, Icon::None, Buttons::Ok});
}

void critical(const QString &text)
{
    seam().message({text, kProgramTitle, Icon::Critical, Buttons::Ok});
}

void criticalThenEnd(const QString &text)
{
    critical(text);
    seam().endProgram();
}

bool askYesNo(const QString &text, const QString &title)
{
    return seam().message({text, title, Icon::Question, Buttons::YesNo}) == Answer::Yes;
}

} // namespace ui
