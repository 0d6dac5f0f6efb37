#include "program/program.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return program::runProgram(application);
}
