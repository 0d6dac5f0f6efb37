/*
 * Prints each message to standard error with a newline, answers Ok to Ok and OkCancel prompts, and
 * answers No to every yes/no question.
 */
#include "cli/cliseam.h"

#include <cstdio>

namespace cli {

ui::Answer CliSeam::message(const ui::Message &m)
{
    std::fputs((m.text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    switch (m.buttons) {
    case ui::Buttons::Ok:
    case ui::Buttons::OkCancel:
        return ui::Answer::Ok;
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
        break;
    }
    return ui::Answer::No;
}

} // namespace cli
