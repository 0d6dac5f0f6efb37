// The three programs as a user starts them: --version and --help answered
// with no display to connect to, before anything else is touched; the files
// they make kept from other users of the computer.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run {
    int status = -1;
    QString err;
};

// `program` as the user "nobody" when `asNobody` (the test runs as root), else as this user.
Run run(const QString &program, const QStringList &arguments, bool asNobody = false)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    process.setProcessEnvironment(environment);
    if (asNobody)
        process.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                                             program} + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class ProgramsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionAndHelpWithoutADisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("shown");
        const QString version = QStringLiteral(" (Tarvix Remote Programmer) " TARVIX_VERSION "\n");
        const QStringList environment{"TARVIX_APP_DIR", "TARVIX_COMM<N>", "TARVIX_TRACE", "TARVIX_DEFAULT_SECURITY_CODE"};
        QTest::newRow("tarvix --version") << TARVIX_PATH << "--version" << QStringList{"tarvix" + version};
        QTest::newRow("tarvix-cli --version") << CLI_PATH << "--version" << QStringList{"tarvix-cli" + version};
        QTest::newRow("tarvix-sim --version") << SIM_PATH << "--version" << QStringList{"tarvix-sim" + version};
        QTest::newRow("tarvix --help") << TARVIX_PATH << "--help"
                                       << QStringList{"--app-dir DIR", "--trace FILE", "--version", "a modem or the network"} +
                                              environment;
        QTest::newRow("tarvix-cli --help")
            << CLI_PATH << "--help"
            << QStringList{"--db FILE", "--port N", "add-building", "report", "--version", "exit status"} + environment;
        QTest::newRow("tarvix-sim --help") << SIM_PATH << "--help" << QStringList{"--state", "--modem", "--version"};
    }
    void versionAndHelpWithoutADisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QStringList, shown);
        // A folder that must stay untouched: asking for help is no first start.
        QTemporaryDir folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("TARVIX_APP_DIR", folder.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {option});
        QVERIFY(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        if (option == QLatin1String("--version"))
            QCOMPARE(out, shown.first());
        for (const QString &text : shown)
            QVERIFY2(out.contains(text), qPrintable(text + " not in:\n" + out));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The database, its copies, reports and traces hold entry codes: made for
    // their owner alone under any umask, so another user cannot open them.
    // Only root can be another user here; as anyone else the modes are checked.
    void filesTheProgramsMakeAreTheirOwnersAlone()
    {
        const mode_t umaskBefore = ::umask(022);
        QTemporaryDir base;
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        // A folder the person made open to others stays so; only what is made in it is private.
        const QString folder = base.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        const QString kept = folder + QStringLiteral("/kept.txt");
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::WriteOnly));
        keptFile.close();
        QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0644) == 0);

        const QStringList inFolder{"--app-dir", folder};
        Run done = run(CLI_PATH, inFolder + QStringList{"add-building", "Oak", "--address", "1 Oak St", "--phone",
                                                        "555-0100", "--units", "4", "--manager", "Pat",
                                                        "--mgr-phone", "555-0199"});
        QVERIFY2(done.status == 0, qPrintable(done.err));
        QCOMPARE(done.err, QString()); // a database made private is no cause for a warning
        done = run(CLI_PATH, inFolder + QStringList{"--trace", folder + "/trace.txt", "report", "tenants", "Oak",
                                                    "--from", "database", "-o", folder + "/report.txt"});
        QVERIFY2(done.status == 0, qPrintable(done.err));
        QCOMPARE(run(CLI_PATH, inFolder + QStringList{"report", "tenants", "Oak", "--from", "database", "-o", kept}).status, 0);
        QCOMPARE(run(CLI_PATH, inFolder + QStringList{"export", "tenants", "Oak", "-o", folder + "/tenants.csv"}).status, 0);
        QCOMPARE(run(CLI_PATH, {"--app-dir", base.filePath("fresh"), "buildings"}).status, 0);
        ::umask(umaskBefore);

        const struct {
            QString path;
            int mode;
        } made[] = {{folder + "/TarvixRemote.mdb", 0600}, {folder + "/setup.txt", 0600},
                    {folder + "/Saved", 0700},            {folder + "/trace.txt", 0600},
                    {folder + "/report.txt", 0600},       {folder + "/tenants.csv", 0600},
                    {base.filePath("fresh"), 0700},       {kept, 0644},
                    {folder, 0705}};
        for (const auto &m : made)
            QVERIFY2(modeOf(m.path) == m.mode, qPrintable(QStringLiteral("%1: %2").arg(m.path).arg(modeOf(m.path), 0, 8)));
        QVERIFY(QFileInfo(kept).size() > 0); // written all the same

        if (::geteuid() != 0)
            QSKIP("no second user to try the files as: the modes alone were checked");
        // The build tree may be out of nobody's reach: a copy of the tool in the open folder.
        const QString tool = base.filePath("tarvix-cli");
        QVERIFY(QFile::copy(CLI_PATH, tool));
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QCOMPARE(run(QStringLiteral("cat"), {kept}, true).status, 0); // nobody does reach the folder
        for (const QString &name : {"TarvixRemote.mdb", "report.txt", "trace.txt", "tenants.csv"})
            QVERIFY2(run(QStringLiteral("cat"), {folder + "/" + name}, true).status != 0, qPrintable(name));
        const Run opened = run(tool, {"--app-dir", base.filePath("nobody"), "--db", folder + "/TarvixRemote.mdb",
                                      "buildings"}, true);
        QCOMPARE(opened.status, 3);
        QVERIFY2(opened.err.contains("No Data Base Available"), qPrintable(opened.err));
    }

    // A first start beside a database other users may read says so once, with the remedy.
    void firstStartWarnsOfADatabaseOthersCanRead()
    {
        QTemporaryDir folder;
        const mode_t umaskBefore = ::umask(022);
        Run made = run(CLI_PATH, {"--app-dir", folder.path(), "buildings"});
        ::umask(umaskBefore);
        QCOMPARE(made.status, 0);
        const QString database = folder.filePath("TarvixRemote.mdb");
        QVERIFY(QFile::remove(folder.filePath("setup.txt"))); // as a folder someone filled by hand
        QVERIFY(::chmod(QFile::encodeName(database).constData(), 0644) == 0);
        const Run first = run(CLI_PATH, {"--app-dir", folder.path(), "buildings"});
        QCOMPARE(first.status, 0);
        QCOMPARE(first.err, QStringLiteral("Other users of this computer can read TarvixRemote.mdb, which holds every "
                                           "entry code. To keep it to yourself: chmod 600 \"%1\"\n")
                                .arg(database));
        QCOMPARE(run(CLI_PATH, {"--app-dir", folder.path(), "buildings"}).err, QString());
        QCOMPARE(modeOf(database), 0644); // the person's file: told, not changed
    }
};

QTEST_GUILESS_MAIN(ProgramsTest)
#include "tst_programs.moc"
