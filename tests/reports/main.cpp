// The report flow and the three report layouts in one executable.
#include <QApplication>

int runReportFlowTest(int argc, char **argv);
int runReportLayoutsTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return runReportFlowTest(argc, argv) + runReportLayoutsTest(argc, argv);
}
