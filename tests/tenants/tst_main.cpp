// The tenant tests: the core's tables of cases, then the screen on real widgets.
#include <QApplication>

int runTenantCoreTests(int argc, char **argv);
int runTenantListScreenTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = runTenantCoreTests(argc, argv);
    failures += runTenantListScreenTests(argc, argv);
    return failures;
}
