// TLS to a server database, against two throwaway clusters of this test's
// own on the loopback: one with TLS off, one with TLS on and a certificate
// for "localhost" made here by openssl. Asked for, TLS holds or the
// connection is refused; it is never quietly dropped.
#include "db/database.h"
#include "db/serveraddress.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs a program; its exit status, or -1 when it did not end normally.
int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

struct Cluster {
    QString folder;
    int port = 0;
};

} // namespace

class TlsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_work;
    Cluster m_plain; // TLS off
    Cluster m_tls;   // TLS on, the certificate for "localhost"
    QString m_certificate;

    Cluster start(const QString &name, const QStringList &tls)
    {
        // Under /tmp, short: a Unix socket's path has a small limit.
        const Cluster cluster{QStringLiteral("/tmp/tarvix-tls-%1-%2").arg(QCoreApplication::applicationPid()).arg(name),
                              freePort()};
        QString output;
        const int status = runProgram(QStringLiteral(PGCLUSTER), QStringList{"start", cluster.folder,
                                                                             QString::number(cluster.port)} + tls, &output);
        if (status != 0)
            qFatal("the %s cluster did not start: %s", qPrintable(name), qPrintable(output));
        // The database the program opens, made as an administrator would.
        if (runProgram(QStringLiteral("createdb"), {"-h", cluster.folder, "-p", QString::number(cluster.port), "-U",
                                                    "tarvix", "buildings"}, &output) != 0)
            qFatal("createdb: %s", qPrintable(output));
        return cluster;
    }

    static QString address(const Cluster &cluster, const QString &host, const QString &query = QString())
    {
        return QStringLiteral("postgresql://tarvix@%1:%2/buildings").arg(host).arg(cluster.port) + query;
    }

    // Whether the connection of an opened database runs over TLS.
    static bool encrypted(const QString &address)
    {
        QSqlQuery ssl = db::Database::open(address)->exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
        return ssl.next() && ssl.value(0).toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (runProgram(QStringLiteral(PGCLUSTER), {"installed"}) != 0)
            QSKIP("PostgreSQL is not installed");
        m_certificate = m_work.filePath("server.crt");
        const QString key = m_work.filePath("server.key");
        QString output;
        QVERIFY2(runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-keyout", key,
                                        "-out", m_certificate},
                            &output) == 0,
                 qPrintable(output));
        m_plain = start(QStringLiteral("plain"), {});
        m_tls = start(QStringLiteral("tls"), {m_certificate, key});
    }
    void cleanupTestCase()
    {
        db::Database::closeAll();
        for (const Cluster *cluster : {&m_plain, &m_tls})
            if (!cluster->folder.isEmpty())
                runProgram(QStringLiteral(PGCLUSTER), {"stop", cluster->folder});
    }
    void cleanup()
    {
        db::Database::closeAll();
        qunsetenv("PGSSLMODE");
    }

    // TLS off at the server: asked for in any way, the connection is refused;
    // on the loopback, unasked, it goes as before.
    void aServerWithoutTlsIsRefusedWhenTlsIsRequired_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("environment"); // PGSSLMODE
        QTest::addColumn<bool>("opens");
        QTest::newRow("loopback, nothing asked") << "" << "" << true;
        QTest::newRow("require in the address") << "?sslmode=require" << "" << false;
        QTest::newRow("verify-full in the address") << "?sslmode=verify-full" << "" << false;
        QTest::newRow("require in PGSSLMODE") << "" << "require" << false;
        QTest::newRow("address over PGSSLMODE") << "?sslmode=require" << "disable" << false;
    }
    void aServerWithoutTlsIsRefusedWhenTlsIsRequired()
    {
        QFETCH(QString, query);
        QFETCH(QString, environment);
        QFETCH(bool, opens);
        if (!environment.isEmpty())
            qputenv("PGSSLMODE", environment.toUtf8());
        const QString plain = address(m_plain, QStringLiteral("127.0.0.1"), query);
        if (opens) {
            QVERIFY(!encrypted(plain));
            return;
        }
        try {
            db::Database::open(plain);
            QFAIL("a server without TLS was used when TLS was required");
        } catch (const db::DbError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("SSL"), error.what());
        }
    }

    // TLS on: required, it is used; verified, the certificate must name the host.
    void aServerWithTlsIsUsedAndVerified_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("query"); // {CA} stands for the certificate's file
        QTest::addColumn<bool>("opens");
        QTest::newRow("loopback, nothing asked: TLS all the same") << "localhost" << "" << true;
        QTest::newRow("required") << "127.0.0.1" << "?sslmode=require" << true;
        QTest::newRow("verified under its name") << "localhost" << "?sslmode=verify-full&sslrootcert={CA}" << true;
        QTest::newRow("verified under a wrong host name") << "127.0.0.1" << "?sslmode=verify-full&sslrootcert={CA}"
                                                          << false;
        QTest::newRow("verified against no known authority") << "localhost"
                                                             << "?sslmode=verify-full&sslrootcert=%2Fnonexistent.crt"
                                                             << false;
    }
    void aServerWithTlsIsUsedAndVerified()
    {
        QFETCH(QString, host);
        QFETCH(QString, query);
        QFETCH(bool, opens);
        query.replace("{CA}", QString::fromUtf8(QUrl::toPercentEncoding(m_certificate)));
        const QString tls = address(m_tls, host, query);
        QVERIFY(db::parseServerAddress(tls));
        if (opens) {
            QVERIFY(encrypted(tls));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(tls));
    }

    // A server that declines TLS when it is required: the client asks for
    // TLS first and, declined, leaves without a startup message or password.
    void aDeclinedTlsRequestSendsNothingMore()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof where;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&where), length) == 0 && ::listen(listener, 1) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length) == 0);
        QByteArray received;
        std::thread server([&] {
            const int peer = ::accept(listener, nullptr, nullptr);
            char buffer[4096];
            qsizetype answered = 0;
            for (ssize_t got; (got = ::read(peer, buffer, sizeof buffer)) > 0;) {
                received.append(buffer, got);
                // Each request for encryption (TLS, or GSSAPI first) is declined.
                for (; received.size() - answered >= 8 && received.mid(answered, 6) == QByteArray("\0\0\0\x08\x04\xd2", 6);
                     answered += 8) {
                    const char no = 'N';
                    (void)::write(peer, &no, 1);
                }
            }
            ::close(peer);
        });
        const QString fake = QStringLiteral("postgresql://tarvix@127.0.0.1:%1/buildings?sslmode=require").arg(ntohs(where.sin_port));
        db::Database::keepPassword(fake, QStringLiteral("never-in-clear"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Database::open(fake));
        server.join();
        ::close(listener);
        db::Database::keepPassword(fake, QString());
        // The 8-byte TLS request (length 8, code 80877103), then the end: no
        // startup message, so no user name, and no password.
        QVERIFY2(received.toHex().endsWith("0000000804d2162f"), received.toHex().constData());
        QVERIFY(received.size() <= 16);
        QVERIFY(!received.contains("tarvix") && !received.contains("never-in-clear"));
    }

    // tarvix-cli takes the address as the program does.
    void theCommandLineRefusesAServerWithoutTls()
    {
        QString output;
        const QTemporaryDir folder;
        const int status = runProgram(QStringLiteral(CLI_PATH),
                                      {"--app-dir", folder.path(), "--db",
                                       address(m_plain, QStringLiteral("127.0.0.1"), "?sslmode=require"), "buildings"},
                                      &output);
        QCOMPARE(status, 3);
        QVERIFY2(output.contains("No Data Base Available"), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TlsTest)
#include "tst_tls.moc"
