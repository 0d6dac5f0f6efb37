// setup.txt as anyone may have left it: its first line's port, and the file
// read from disk the way the program reads it at start-up.
#include "app/setupfile.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    app::commPortOfLine(QString::fromLatin1(bytes));

    QFile file(app::setupFilePath(folder.path()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    app::readCommPort(folder.path());
    app::readReportPath(folder.path());
    return 0;
}
