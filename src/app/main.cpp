/*
 * Creates the Qt application and returns whatever runProgram's run ends with.
 */
#include "app/program.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return app::runProgram(application);
}
