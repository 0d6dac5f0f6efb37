// The special codes tests: the core's tables of cases, then the screen on
// real widgets against the simulator.
#include <QApplication>

int runSpecialCodesCoreTests(int argc, char **argv);
int runSpecialCodesScreenTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = runSpecialCodesCoreTests(argc, argv);
    failures += runSpecialCodesScreenTests(argc, argv);
    return failures;
}
