// tarvix-cli's progress line, seen where a person sees it: standard error on
// a real (pseudo-)terminal draws "N of M" in place up to the last step, and
// says nothing more than the summary to a pipe or with --quiet. Each wait
// that draws one is run three ways over the same starting files.
#include "sim/fleet.h"
#include "support/appfixture.h"
#include "support/programrun.h"
#include "support/terminal.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using testsupport::AppFixture;

namespace {

enum class Wait { Copy, Upgrade, Import, Check, Write, Read };

struct Drawn {
    QStringList lines;   // each text drawn, in order
    bool ended = false;  // the last one was ended with a newline
    QByteArray rest;     // what followed the line
};

// "\r<text>\033[K" again and again, "\n" after the last, then the rest; a
// line cleared once the work is over ("\r\033[K") draws no text.
Drawn drawn(const QByteArray &bytes)
{
    Drawn d;
    qsizetype at = 0;
    const QByteArray clear = "\033[K";
    while (at < bytes.size() && bytes[at] == '\r') {
        const qsizetype end = bytes.indexOf(clear, at);
        if (end < 0)
            break;
        const QByteArray text = bytes.mid(at + 1, end - at - 1);
        if (!text.isEmpty())
            d.lines << QString::fromUtf8(text);
        at = end + clear.size();
        if (at < bytes.size() && bytes[at] == '\n') {
            d.ended = !text.isEmpty();
            ++at;
        }
    }
    d.rest = bytes.mid(at);
    return d;
}

} // namespace

class ProgressLineTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<sim::Fleet> fleet;
    int runs = 0;

    // The program's arguments for one run of the wait, from the same start each time.
    QStringList prepare(Wait wait)
    {
        const QString n = QString::number(++runs);
        switch (wait) {
        case Wait::Copy:
            return {"copy-database", fx->path("TarvixRemote.mdb"), fx->path("copy-" + n + ".mdb")};
        case Wait::Upgrade: {
            const QString file = fx->path("old-" + n + ".mdb");
            if (!QFile::copy(QStringLiteral(OLD_LAYOUT_FILE), file))
                return {};
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            return {"--db", file, "buildings"};
        }
        case Wait::Import:
            return {"import-access", QStringLiteral(ACCESS_FILE), "--db", fx->path("imported-" + n + ".mdb")};
        case Wait::Check:
            return {"check", "--all", "--parallel", "2"};
        case Wait::Write:
            return {"write", "settings", "--all", "--parallel", "2"};
        case Wait::Read:
            return {"read", "tenants", "B0"};
        }
        return {};
    }

    testsupport::ProgramRun cli(const QStringList &args, const std::function<void()> &inChild = {})
    {
        db::Database::closeAll();
        return testsupport::runProgram(QStringLiteral(CLI_PATH), QStringList{"--app-dir", fx->folder()} + args,
                                       QProcessEnvironment::systemEnvironment(), std::chrono::minutes(1), inChild);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        // Kept to its owner: no warning about other readers on the first run alone.
        QFile::setPermissions(fx->makeDatabase(), QFile::ReadOwner | QFile::WriteOwner);
        qputenv("TARVIX_COMM1", "/nonexistent/tty"); // only the network reaches a controller
    }
    void cleanup()
    {
        fleet.reset();
        fx.reset();
        qunsetenv("TARVIX_COMM1");
    }

    void drawnOnATerminalOnly_data()
    {
        QTest::addColumn<Wait>("wait");
        QTest::addColumn<QString>("doing"); // how the last line starts
        QTest::newRow("copy-database") << Wait::Copy << "Copying rows ";
        QTest::newRow("upgrade of an earlier file") << Wait::Upgrade << "Checking ";
        QTest::newRow("import-access") << Wait::Import << "Reading ";
        QTest::newRow("check --all") << Wait::Check << "Checking controllers, B";
        QTest::newRow("write --all") << Wait::Write << "Writing the settings to controllers, B";
        QTest::newRow("read tenants") << Wait::Read << "Reading the tenant list from the Tarvix...";
    }
    void drawnOnATerminalOnly()
    {
        QFETCH(Wait, wait);
        QFETCH(QString, doing);
        const QList<QStringList> tenantRows{{"1", "Ann", "1A", "5550100", "1203"}};
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("B%1").arg(i);
            fx->addBuilding(name, "2");
            fx->setTenants(name, tenantRows);
        }
        if (wait == Wait::Check || wait == Wait::Write || wait == Wait::Read) {
            const sim::FleetArguments parsed =
                sim::takeFleetArguments({"tarvix-sim", "--tcp", "0", "--controllers", "3", "--latency", "1"});
            fleet = std::make_unique<sim::Fleet>();
            QString error;
            QVERIFY2(fleet->start(parsed, &error), qPrintable(error));
            for (int i = 0; i < 3; ++i)
                QCOMPARE(cli({"connection", QStringLiteral("B%1").arg(i), "--network", fleet->addresses()[i]}).status, 0);
        }

        // The runs make files of their own: their names are told apart by number alone.
        static const QRegularExpression runNumber(QStringLiteral("-\\d+\\.mdb"));
        const auto same = [](QString text) { return text.replace(runNumber, QStringLiteral("-N.mdb")); };

        const QStringList piped = prepare(wait);
        QVERIFY(!piped.isEmpty());
        const testsupport::ProgramRun toPipe = cli(piped);
        QVERIFY2(toPipe.status == 0 || wait == Wait::Check, qPrintable(toPipe.err));

        testsupport::Terminal quietTerminal;
        QVERIFY(quietTerminal.opened());
        const testsupport::ProgramRun quiet = cli(QStringList{"--quiet"} + prepare(wait), quietTerminal.asStandardError());
        QCOMPARE(quiet.status, toPipe.status);

        testsupport::Terminal terminal;
        const testsupport::ProgramRun watched = cli(prepare(wait), terminal.asStandardError());
        QCOMPARE(watched.status, toPipe.status);
        QCOMPARE(same(watched.out), same(toPipe.out));

        // Nothing but the summary where no one watches, or no one wants the line.
        QVERIFY2(!toPipe.err.contains(QLatin1Char('\r')), qPrintable(toPipe.err));
        QCOMPARE(same(QString::fromUtf8(quietTerminal.written())), same(toPipe.err));
        QCOMPARE(quiet.err, QString()); // the terminal had it all
        QCOMPARE(watched.err, QString());

        // On the terminal: "N of M" lines in place, counting up to the last step, then the same summary.
        const Drawn d = drawn(terminal.written());
        QVERIFY2(!d.lines.isEmpty(), terminal.written().constData());
        static const QRegularExpression step(QStringLiteral("^(.+) (\\d+) of (\\d+)$"));
        qint64 before = 0, total = -1;
        for (const QString &line : d.lines) {
            const QRegularExpressionMatch m = step.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QVERIFY2(m.captured(2).toLongLong() >= before, qPrintable(d.lines.join('|')));
            before = m.captured(2).toLongLong();
            if (total < 0)
                total = m.captured(3).toLongLong();
            QCOMPARE(m.captured(3).toLongLong(), total);
        }
        QVERIFY2(d.lines.last().startsWith(doing), qPrintable(d.lines.last()));
        QCOMPARE(before, total);
        QVERIFY(d.ended);
        QCOMPARE(same(QString::fromUtf8(d.rest)), same(toPipe.err));
    }
};

QTEST_MAIN(ProgressLineTest)

#include "tst_progressline.moc"
