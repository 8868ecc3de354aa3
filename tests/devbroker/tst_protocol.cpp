// The dev broker as a server: bad input of every kind leaves it serving, logon rules, several
// clients at once.
#include "WireClient.h"
#include "support/DevBroker.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

using namespace kestro::test;

namespace {
const QString resaxStart = QStringLiteral(
    "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\pfResax.start()");
constexpr qint64 refusedLogon = -2147352567;
constexpr qint64 badRequest = -2147024809;
} // namespace

class tst_protocol : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBroker> m_broker;
    quint16 port() const { return quint16(m_broker->port().toUInt()); }

    // A fresh client that logs on and starts a process: the broker still works.
    void verifyStillServing()
    {
        WireClient client(port());
        QVERIFY(client.logon(m_broker->user(), m_broker->password()));
        QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DevBroker>(DevBrokerOptions{.certificates = {}, .arguments = {}});
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
    }

    // Raw request lines; in them %ID% stands for the next id of the connection, %SKIP% for the
    // one after it and %LAST% for the id of the previous request.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loggedOn");
        QTest::addColumn<qint64>("code"); // 0: no response expected
        QTest::addColumn<bool>("closes");

        QTest::newRow("malformed JSON")
            << QByteArray("{\"op\": \"logon\",\n") << false << badRequest << true;
        QTest::newRow("array, not an object") << QByteArray("[1, 2]\n") << true << badRequest << true;
        QTest::newRow("bare text") << QByteArray("hello broker\n") << true << badRequest << true;
        QTest::newRow("empty line") << QByteArray("\n") << true << badRequest << true;
        QTest::newRow("binary bytes") << QByteArray("\x00\xff\xfe{\n", 5) << true << badRequest << true;
        QTest::newRow("unknown op")
            << QByteArray("{\"id\":%ID%,\"op\":\"shutdown\"}\n") << true << qint64(-2147352570) << false;
        QTest::newRow("op not a text")
            << QByteArray("{\"id\":%ID%,\"op\":42}\n") << true << badRequest << false;
        QTest::newRow("statement not a text")
            << QByteArray("{\"id\":%ID%,\"op\":\"runStatement\",\"statement\":1}\n") << true
            << badRequest << false;
        QTest::newRow("invoke args not an array")
            << QByteArray("{\"id\":%ID%,\"op\":\"invoke\",\"path\":\"x\",\"method\":\"isActive\","
                          "\"args\":{}}\n")
            << true << qint64(-2147352571) << false;
        QTest::newRow("unknown op before logon")
            << QByteArray("{\"id\":%ID%,\"op\":\"shutdown\"}\n") << false << refusedLogon << false;
        QTest::newRow("statement before logon")
            << QByteArray("{\"id\":%ID%,\"op\":\"runStatement\",\"statement\":\"x\"}\n") << false
            << refusedLogon << false;
        QTest::newRow("directory before logon")
            << QByteArray("{\"id\":%ID%,\"op\":\"getDirectory\"}\n") << false << refusedLogon << false;

        // A request whose id is not the connection's next one ends the connection: an answer
        // under a wrong id would be taken for another request's.
        const QByteArray directory("\"op\":\"getDirectory\"}\n");
        QTest::newRow("no id") << "{" + directory << true << badRequest << true;
        QTest::newRow("no id before logon")
            << QByteArray("{\"op\":\"logon\",\"user\":\"x\",\"password\":\"y\"}\n") << false
            << badRequest << true;
        QTest::newRow("id zero") << "{\"id\":0," + directory << false << badRequest << true;
        QTest::newRow("negative id") << "{\"id\":-1," + directory << true << badRequest << true;
        QTest::newRow("fractional id") << "{\"id\":1.5," + directory << false << badRequest << true;
        QTest::newRow("id as text") << "{\"id\":\"%ID%\"," + directory << true << badRequest << true;
        QTest::newRow("id null") << "{\"id\":null," + directory << true << badRequest << true;
        QTest::newRow("id past 2^53 - 1")
            << "{\"id\":9007199254740992," + directory << false << badRequest << true;
        QTest::newRow("id skips one") << "{\"id\":%SKIP%," + directory << true << badRequest << true;
        QTest::newRow("id repeated") << "{\"id\":%LAST%," + directory << true << badRequest << true;

        QTest::newRow("disconnect mid-request")
            << QByteArray("{\"id\":%ID%,\"op\":\"runStatement\",\"state") << true << qint64(0) << true;
        QTest::newRow("disconnect before the answer")
            << QByteArray("{\"id\":%ID%,\"op\":\"runStatement\",\"statement\":"
                          "\"\\\\CRVFinance\\\\GlobalScripts\\\\readConfigFile.run(2)\"}\n")
            << true << qint64(0) << true;
    }

    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loggedOn);
        QFETCH(qint64, code);
        QFETCH(bool, closes);
        {
            WireClient client(port());
            QVERIFY(client.connected());
            if (loggedOn)
                QVERIFY(client.logon(m_broker->user(), m_broker->password()));
            bytes.replace("%LAST%", QByteArray::number(client.lastId()));
            bytes.replace("%SKIP%", QByteArray::number(client.lastId() + 2));
            if (bytes.contains("%ID%"))
                bytes.replace("%ID%", QByteArray::number(client.takeId()));
            QVERIFY(client.sendRaw(bytes));
            if (code != 0) {
                const auto response = client.response();
                QVERIFY(response);
                QCOMPARE(response->value(QStringLiteral("ok")).toBool(), false);
                QCOMPARE(response->value(QStringLiteral("code")).toInteger(), code);
                QVERIFY(!response->value(QStringLiteral("description")).toString().isEmpty());
                if (closes) {
                    // The error answers no request: it carries no id.
                    QVERIFY(!response->contains(QStringLiteral("id")));
                    QVERIFY(client.closedByServer());
                } else {
                    QCOMPARE(response->value(QStringLiteral("id")), QJsonValue(client.lastId()));
                    QCOMPARE(client.answer(loggedOn ? resaxStart : QString()),
                             loggedOn ? QStringLiteral("1")
                                      : QStringLiteral("<error %1>").arg(refusedLogon));
                }
            }
            // closes without a response: the client goes away mid-request here.
        }
        verifyStillServing();
    }

    // Requests sent together, without waiting, are answered in order, each with its own id.
    void answersCarryTheirRequestIds()
    {
        WireClient client(port());
        QByteArray burst;
        const QStringList ops{QStringLiteral("getDirectory"), QStringLiteral("logon"),
                              QStringLiteral("getDirectory"), QStringLiteral("failureInfoA"),
                              QStringLiteral("frobnicate"), QStringLiteral("runStatement")};
        for (const QString& op : ops) {
            QJsonObject request{{QStringLiteral("id"), client.takeId()}, {QStringLiteral("op"), op}};
            if (op == QLatin1String("logon")) {
                request.insert(QStringLiteral("user"), m_broker->user());
                request.insert(QStringLiteral("password"), m_broker->password());
                request.insert(QStringLiteral("extra"), QString());
            } else if (op == QLatin1String("runStatement")) {
                request.insert(QStringLiteral("statement"), resaxStart);
            }
            burst += QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
        }
        QVERIFY(client.sendRaw(burst));
        const QList<bool> expectedOk{false, true, true, true, false, true};
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const auto response = client.response();
            QVERIFY2(response, qPrintable(ops[i]));
            QCOMPARE(response->value(QStringLiteral("id")).toInteger(), qint64(i + 1));
            QCOMPARE(response->value(QStringLiteral("ok")).toBool(), expectedOk[i]);
        }
        QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
    }

    // A line over 64 MiB is refused and the connection closed once the limit is passed,
    // without waiting for the end of the line.
    void overlongLine()
    {
        {
            WireClient client(port(), 30'000);
            QVERIFY(client.logon(m_broker->user(), m_broker->password()));
            const QByteArray chunk(1024 * 1024, 'x');
            QVERIFY(client.sendRaw("{\"id\":2,\"op\":\"runStatement\",\"statement\":\""));
            for (int i = 0; i < 65; ++i)
                QVERIFY(client.sendRaw(chunk));
            const auto response = client.response();
            QVERIFY(response);
            QCOMPARE(response->value(QStringLiteral("code")).toInteger(), qint64(-2147024809));
            QVERIFY(client.closedByServer());
        }
        verifyStillServing();
    }

    // A line just under the limit is an ordinary request.
    void longLineWithinLimit()
    {
        WireClient client(port(), 30'000);
        QVERIFY(client.logon(m_broker->user(), m_broker->password()));
        const QString statement =
            QStringLiteral("\\CRVNowhere\\") + QString(60 * 1024 * 1024, QLatin1Char('y'));
        QCOMPARE(client.answer(statement), QStringLiteral("0"));
        QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
    }

    void logon_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << QString() << QString() << true;
        QTest::newRow("wrong password") << QString() << QStringLiteral("guess") << false;
        QTest::newRow("empty password") << QString() << QStringLiteral("") << false;
        QTest::newRow("password with a blank") << QString() << QStringLiteral("+ ") << false;
        QTest::newRow("other user") << QStringLiteral("ADMIN") << QString() << false;
        QTest::newRow("user in lower case") << QStringLiteral("superuser") << QString() << false;
    }

    void logon()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        if (user.isEmpty())
            user = m_broker->user();
        if (password.isNull())
            password = m_broker->password();
        else if (password == QLatin1String("+ "))
            password = m_broker->password() + QLatin1Char(' ');
        WireClient client(port());
        const auto response = client.call({{QStringLiteral("op"), QStringLiteral("logon")},
                                           {QStringLiteral("user"), user},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("extra"), QString()}});
        QVERIFY(response);
        QCOMPARE(response->value(QStringLiteral("ok")).toBool(), accepted);
        if (!accepted)
            QCOMPARE(response->value(QStringLiteral("code")).toInteger(), refusedLogon);
        // After a refusal nothing else is served on that connection.
        QCOMPARE(client.answer(resaxStart),
                 accepted ? QStringLiteral("1") : QStringLiteral("<error %1>").arg(refusedLogon));
    }

    // A TLS client that offers the session of its last connection resumes it on the next: the
    // broker's connections share their ticket key. Checked with OpenSSL's own client.
    void tlsSessionsResume()
    {
        DevBroker broker{DevBrokerOptions{}};
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        QTemporaryDir dir;
        const QString session = dir.filePath(QStringLiteral("session.pem"));
        const auto handshake = [&](const QStringList& sessionArguments) -> QString {
            QProcess client;
            client.start(QStringLiteral("openssl"),
                         QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"),
                                     broker.address(), QStringLiteral("-CAfile"),
                                     testCertificate(QStringLiteral("trusted/ca.pem")),
                                     QStringLiteral("-verify_return_error"),
                                     QStringLiteral("-verify_ip"), broker.host()} +
                             sessionArguments);
            if (!client.waitForStarted(5000))
                return QStringLiteral("openssl did not start");
            // The tickets come after the handshake, before the answer to a first request.
            client.write("{\"id\":1,\"op\":\"getDirectory\"}\n");
            QByteArray output;
            const QDeadlineTimer deadline(10'000);
            while (!output.contains("\"id\":1") && !deadline.hasExpired() &&
                   client.state() == QProcess::Running) {
                client.waitForReadyRead(100);
                output += client.readAllStandardOutput();
            }
            client.closeWriteChannel();
            if (!client.waitForFinished(5000))
                client.kill();
            output += client.readAllStandardOutput();
            if (output.contains("\nReused, TLSv1."))
                return QStringLiteral("reused");
            if (output.contains("\nNew, TLSv1."))
                return QStringLiteral("new");
            return QString::fromUtf8(output + client.readAllStandardError()).left(400);
        };
        QCOMPARE(handshake({QStringLiteral("-sess_out"), session}), QStringLiteral("new"));
        QCOMPARE(handshake({QStringLiteral("-sess_in"), session, QStringLiteral("-sess_out"), session}),
                 QStringLiteral("reused"));
        // A resumed connection hands out the ticket for the next one.
        QCOMPARE(handshake({QStringLiteral("-sess_in"), session}), QStringLiteral("reused"));
    }

    void severalClientsAtOnce()
    {
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < 6; ++i) {
            clients.push_back(std::make_unique<WireClient>(port()));
            QVERIFY(clients.back()->connected());
        }
        // One client holds a half-sent request the whole time; the others are served regardless.
        QVERIFY(clients[0]->sendRaw("{\"id\":1,\"op\":\"log"));
        for (std::size_t i = 1; i < clients.size(); ++i)
            QVERIFY(clients[i]->logon(m_broker->user(), m_broker->password()));
        for (int round = 0; round < 3; ++round)
            for (std::size_t i = clients.size() - 1; i >= 1; --i)
                QCOMPARE(clients[i]->answer(resaxStart), QStringLiteral("1"));
        QVERIFY(clients[0]->sendRaw("on\",\"user\":\"x\",\"password\":\"y\"}\n"));
        const auto late = clients[0]->response();
        QVERIFY(late);
        QCOMPARE(late->value(QStringLiteral("code")).toInteger(), refusedLogon);
    }
};

KESTRO_TEST_MAIN(tst_protocol)
#include "tst_protocol.moc"
