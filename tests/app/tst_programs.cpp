// The three programs as a user starts them: --version and --help answered
// with no display to connect to, before anything else is touched.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(ProgramsTest)
#include "tst_programs.moc"
