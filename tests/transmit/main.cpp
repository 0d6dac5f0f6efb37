// The tenant records' tables and the transmission screen in one executable.
#include <QApplication>

int runTenantRecordsTest(int argc, char **argv);
int runTransmitScreenTest(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return runTenantRecordsTest(argc, argv) + runTransmitScreenTest(argc, argv);
}
