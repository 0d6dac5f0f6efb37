/*
 * Answers --help and --version before the application object exists. answerInfoRequest turns argv
 * into strings and infoRequest scans them. The matching text, from programHelpText or versionLine,
 * then goes to standard output in the local 8-bit encoding. The exit status is 0 when the flush
 * succeeds and 1 when it fails.
 */
#include "app/commandline.h"
#include "app/version.h"

#include <cstdio>

namespace app {

InfoRequest infoRequest(const QStringList &arguments, const QStringList &valuedOptions)
{
    // Starts at 1 to skip the program name. The scan runs left to right, so the first info option
    // wins: "--version --help" gives Version.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            return InfoRequest::Help;
        if (a == QLatin1String("--version"))
            return InfoRequest::Version;
        // A valued option given last moves i past the end, which simply ends the loop.
        if (valuedOptions.contains(a))
            ++i;
    }
    return InfoRequest::None;
}

QString versionLine(const QString &program)
{
    return QStringLiteral("%1 (Tarvix Remote Programmer) %2.%3.%4\n")
        .arg(program)
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kVersionPatch);
}

QString environmentHelp()
{
    return QStringLiteral(
        "Environment:\n"
        "  TARVIX_APP_DIR                the application folder, as --app-dir\n"
        "  TARVIX_COMM<N>                the device comm port N stands for (default /dev/ttyS<N-1>)\n"
        "  TARVIX_TRACE                  a file to trace the line into, as --trace\n"
        "  TARVIX_DEFAULT_SECURITY_CODE  the six-digit security code a new building's\n"
        "                                settings start with (default 502917)\n");
}

QString programHelpText()
{
    return QStringLiteral(
               "usage: tarvix [--app-dir DIR] [--db DATABASE] [--trace FILE]\n"
               "Keeps a database of buildings and the settings, special codes and tenant\n"
               "lists of their entry controllers, and writes them to and reads them from\n"
               "the controllers by cable, modem or network.\n"
               "\n"
               "Options:\n"
               "  --app-dir DIR   the application folder: setup.txt, the default database\n"
               "                  TarvixRemote.mdb and the Saved reports folder\n"
               "  --db DATABASE   the building database instead of the default one: a file,\n"
               "                  or a server database as postgresql://USER@HOST[:PORT]/DBNAME\n"
               "                  (the password from PGPASSWORD or ~/.pgpass)\n"
               "  --trace FILE    write every byte sent and received, and every time-out, to FILE\n"
               "  -h, --help      show this help\n"
               "  --version       show the version\n"
               "Qt's own options (-platform, -style, ...) are taken as well.\n"
               "\n") +
           environmentHelp();
}

std::optional<int> answerInfoRequest(int argc, char **argv)
{
    QStringList arguments;
    // Decoded from the local 8-bit encoding, the same one the answer is encoded back into below.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString text;
    // These are the three options that take a value, as the help text lists them. One left out
    // here would let its value, as in "--trace --version", be read as an info request.
    switch (infoRequest(arguments, {QStringLiteral("--app-dir"), QStringLiteral("--db"), QStringLiteral("--trace")})) {
    case InfoRequest::None:
        return std::nullopt;
    case InfoRequest::Help:
        text = programHelpText();
        break;
    case InfoRequest::Version:
        text = versionLine(QStringLiteral("tarvix"));
        break;
    }
    // The switch covers every InfoRequest value, and None has already returned, so text is set
    // here.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Only fflush's result decides the status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace app
