// Runs the building rules' tables and the building screen's tests in one executable.
#include <QApplication>
#include <QTest>

int runBuildingRulesTest(int argc, char **argv);
int runBuildingScreenTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = runBuildingRulesTest(argc, argv);
    failures += runBuildingScreenTest(argc, argv);
    return failures;
}
