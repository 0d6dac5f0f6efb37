// Runs the import's core tests and its screens' tests in one executable.
#include <QApplication>

int runImportTest(int argc, char **argv);
int runImportScreensTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = runImportTest(argc, argv);
    failures += runImportScreensTest(argc, argv);
    return failures;
}
