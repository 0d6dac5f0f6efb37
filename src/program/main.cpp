#include "app/commandline.h"
#include "program/program.h"

int main(int argc, char *argv[])
{
    // Answered before the application object, which needs a display.
    if (const std::optional<int> status = app::answerInfoRequest(argc, argv))
        return *status;
    QApplication application(argc, argv);
    return program::runProgram(application);
}
