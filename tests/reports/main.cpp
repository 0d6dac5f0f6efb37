// The report flow, the report layouts and the comparisons in one executable.
#include <QApplication>

int runReportFlowTest(int argc, char **argv);
int runReportLayoutsTest(int argc, char **argv);
int runComparisonTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return runReportFlowTest(argc, argv) + runReportLayoutsTest(argc, argv) + runComparisonTest(argc, argv);
}
