// Runs the settings rules' tables and the settings screen's tests in one executable.
#include <QApplication>
#include <QTest>

int runSettingsRulesTest(int argc, char **argv);
int runSettingsScreenTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = runSettingsRulesTest(argc, argv);
    failures += runSettingsScreenTest(argc, argv);
    return failures;
}
