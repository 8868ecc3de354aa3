#include "broker/BrokerClient.h"
#include "base/Settings.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <optional>

using namespace kestro;
using namespace kestro::broker;

namespace {
// A peer in its own thread that accepts one connection and answers each line with a fixed
// text (or never answers), to stand for a broken broker.
class FakePeer : public QThread {
public:
    explicit FakePeer(QByteArray reply) : m_reply(std::move(reply)) {}
    quint16 port() const { return m_port; }
    void waitReady() { m_ready.acquire(); }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(10'000))
            return;
        QTcpSocket* socket = server.nextPendingConnection();
        QElapsedTimer alive;
        alive.start();
        while (socket->state() == QAbstractSocket::ConnectedState && alive.elapsed() < 10'000) {
            if (socket->waitForReadyRead(100) && socket->canReadLine()) {
                socket->readLine();
                if (!m_reply.isNull()) {
                    socket->write(m_reply);
                    socket->flush();
                }
            }
        }
    }

private:
    QByteArray m_reply;
    quint16 m_port = 0;
    QSemaphore m_ready;
};

// Logs on at the address and answers the failure with how long it took; nullopt when the
// logon succeeded.
struct LogonFailure {
    BrokerError error;
    qint64 elapsedMs;
};
std::optional<LogonFailure> logonFailure(const QString& address)
{
    BrokerClient client;
    client.setServer(address);
    QElapsedTimer timer;
    timer.start();
    try {
        client.logon(QStringLiteral("u"), QStringLiteral("p"), QString());
    } catch (const BrokerError& error) {
        return LogonFailure{error, timer.elapsed()};
    }
    return std::nullopt;
}

QString peerAddress(FakePeer& peer)
{
    peer.start();
    peer.waitReady();
    return QStringLiteral("127.0.0.1:%1").arg(peer.port());
}

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when the server goes away
}
} // namespace

class BrokerClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedPortFailsAtOnce()
    {
        const QString address = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        const auto failure = logonFailure(address);
        QVERIFY2(failure, "logon to a closed port succeeded");
        QVERIFY(failure->elapsedMs < 3000);
        QVERIFY2(failure->error.description().contains(address), qPrintable(failure->error.description()));
        QVERIFY(!failure->error.isRefusedLogin());
    }

    void badAddressFails_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no port") << "localhost:";
        QTest::newRow("no colon") << "localhost";
        QTest::newRow("port not a number") << "localhost:72x1";
        QTest::newRow("port too large") << "localhost:70000";
        QTest::newRow("empty host") << ":7251";
    }
    void badAddressFails()
    {
        QFETCH(QString, address);
        BrokerClient client;
        client.setServer(address);
        QVERIFY_THROWS_EXCEPTION(BrokerError, client.logon({}, {}, {}));
    }

    void silentBrokerTimesOutNamingTheAddress()
    {
        settings().brokerTimeoutMs = 1500;
        FakePeer peer{QByteArray()};
        const QString address = peerAddress(peer);
        const auto failure = logonFailure(address);
        QVERIFY2(failure, "a silent broker answered");
        QVERIFY(failure->elapsedMs >= 1400);
        QVERIFY(failure->elapsedMs < 5000);
        QVERIFY2(failure->error.description().contains(address), qPrintable(failure->error.description()));
        settings().brokerTimeoutMs = 5000;
        peer.wait();
    }

    void malformedAnswerFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("not JSON") << QByteArray("hello\n");
        QTest::newRow("array") << QByteArray("[1,2]\n");
        QTest::newRow("no ok field") << QByteArray("{\"answer\":\"1\"}\n");
        QTest::newRow("error without code") << QByteArray("{\"ok\":false,\"description\":\"x\"}\n");
    }
    void malformedAnswerFails()
    {
        QFETCH(QByteArray, reply);
        FakePeer peer{reply};
        const auto failure = logonFailure(peerAddress(peer));
        QVERIFY2(failure, "a malformed answer was taken");
        QVERIFY2(failure->error.description().contains(QLatin1String("malformed")),
                 qPrintable(failure->error.description()));
        peer.wait();
    }

    void statementAnswerMustBeText()
    {
        // logon succeeds, then the statement's answer lacks its text.
        FakePeer peer{QByteArray("{\"ok\":true}\n")};
        BrokerClient client;
        client.setServer(peerAddress(peer));
        {
            BrokerConnection connection = client.logon({}, {}, {});
            QVERIFY_THROWS_EXCEPTION(BrokerError, connection.runStatement(QStringLiteral("x")));
        }
        peer.wait();
    }

    void errorResponseCarriesCode()
    {
        FakePeer peer{QByteArray(R"({"ok":false,"code":-2147352567,"description":"Logon refused"})" "\n")};
        const auto failure = logonFailure(peerAddress(peer));
        QVERIFY2(failure, "refused logon accepted");
        QVERIFY(failure->error.isRefusedLogin());
        QCOMPARE(failure->error.code(), refusedLoginCode);
        QCOMPARE(failure->error.description(), QStringLiteral("Logon refused"));
        peer.wait();
    }
};

KESTRO_TEST_MAIN(BrokerClientTest)
#include "tst_brokerclient.moc"
