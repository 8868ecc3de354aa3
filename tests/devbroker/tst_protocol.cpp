// The dev broker as a server: bad input of every kind leaves it serving, logon rules, several
// clients at once.
#include "WireClient.h"
#include "support/DevBroker.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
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

// How long a failed connection may take to be let go: a connection whose client reads no more
// is dropped 5 s after its failure, and a sanitizer build on a busy machine adds to that; still
// far within the 60 s logon time-out below.
constexpr int kFailedConnectionGoneMs = 15'000;

// A TLS broker that logs what it does; its logon time-out is far beyond the tests' waits, so a
// connection it ends within them was ended for what the client sent.
DevBrokerOptions tlsForFailures()
{
    return DevBrokerOptions{.certificates = QStringLiteral("trusted"),
                            .arguments = {QStringLiteral("--verbose"),
                                          QStringLiteral("--logon-timeout"), QStringLiteral("60")}};
}

int openDescriptors(DevBroker& broker)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(broker.process().processId()))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// The first record a TLS client sends, its ClientHello: Qt's, caught by a listening socket.
QByteArray clientHello()
{
    QTcpServer catcher;
    if (!catcher.listen(QHostAddress::LocalHost, 0))
        return {};
    QSslSocket client;
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), catcher.serverPort());
    QTcpSocket* peer = nullptr;
    QByteArray hello;
    const auto complete = [&hello] {
        return hello.size() >= 5 && hello.size() >= 5 + (uchar(hello[3]) << 8 | uchar(hello[4]));
    };
    const QDeadlineTimer deadline(5000);
    while (!complete() && !deadline.hasExpired()) {
        QTest::qWait(10);
        if (!peer)
            peer = catcher.nextPendingConnection();
        if (peer)
            hello += peer->readAll();
    }
    return complete() ? hello : QByteArray();
}
} // namespace

class tst_protocol : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBroker> m_broker;
    quint16 port() const { return quint16(m_broker->port().toUInt()); }

    static quint16 port(const DevBroker& broker) { return quint16(broker.port().toUInt()); }

    // A fresh client that logs on and starts a process: the broker still works.
    void verifyStillServing()
    {
        WireClient client(port());
        QVERIFY(client.logon(m_broker->user(), m_broker->password()));
        QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
    }

    // The same over TLS.
    static void verifyServing(const DevBroker& broker)
    {
        WireClient client(port(broker), 5000, testCertificate(QStringLiteral("trusted/ca.pem")));
        QVERIFY2(client.connected(), qPrintable(client.socket().errorString()));
        QVERIFY(client.logon(broker.user(), broker.password()));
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

    // A TLS client that offers the session of its last connection resumes it on the next and
    // logs on, every time (a resumed connection hands out the ticket for the next one); a client
    // without a session still gets a full handshake after many resumptions. Checked with
    // OpenSSL's own client.
    void tlsSessionsResume()
    {
        DevBroker broker{DevBrokerOptions{}};
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        QTemporaryDir dir;
        const QString session = dir.filePath(QStringLiteral("session.pem"));
        const QByteArray requests =
            QJsonDocument(QJsonObject{{QStringLiteral("id"), 1},
                                      {QStringLiteral("op"), QStringLiteral("logon")},
                                      {QStringLiteral("user"), broker.user()},
                                      {QStringLiteral("password"), broker.password()},
                                      {QStringLiteral("extra"), QString()}})
                .toJson(QJsonDocument::Compact) +
            '\n' +
            QJsonDocument(QJsonObject{{QStringLiteral("id"), 2},
                                      {QStringLiteral("op"), QStringLiteral("runStatement")},
                                      {QStringLiteral("statement"), resaxStart}})
                .toJson(QJsonDocument::Compact) +
            '\n';
        // "new" or "reused" when the logon and the start were answered "ok", else what happened.
        const auto conversation = [&](bool offerSession) -> QString {
            QStringList arguments{QStringLiteral("s_client"),
                                  QStringLiteral("-connect"),
                                  broker.address(),
                                  QStringLiteral("-CAfile"),
                                  testCertificate(QStringLiteral("trusted/ca.pem")),
                                  QStringLiteral("-verify_return_error"),
                                  QStringLiteral("-verify_ip"),
                                  broker.host(),
                                  QStringLiteral("-sess_out"),
                                  session};
            if (offerSession)
                arguments << QStringLiteral("-sess_in") << session;
            QProcess client;
            client.start(QStringLiteral("openssl"), arguments);
            if (!client.waitForStarted(5000))
                return QStringLiteral("openssl did not start");
            client.write(requests);
            QByteArray output;
            const QDeadlineTimer deadline(10'000);
            while (!output.contains("\"id\":2") && !deadline.hasExpired() &&
                   client.state() == QProcess::Running) {
                client.waitForReadyRead(100);
                output += client.readAllStandardOutput();
            }
            client.closeWriteChannel();
            if (!client.waitForFinished(5000))
                client.kill();
            output += client.readAllStandardOutput();
            const QString handshake = output.contains("\nReused, TLSv1.") ? QStringLiteral("reused")
                                      : output.contains("\nNew, TLSv1.")  ? QStringLiteral("new")
                                                                          : QString();
            if (handshake.isEmpty() || output.count("\"ok\":true") != 2)
                return QString::fromUtf8(output + client.readAllStandardError()).right(400);
            return handshake;
        };
        QCOMPARE(conversation(false), QStringLiteral("new"));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(conversation(true), QStringLiteral("reused"));
        QCOMPARE(conversation(false), QStringLiteral("new"));
        QCOMPARE(conversation(true), QStringLiteral("reused"));
    }

    // What a TLS broker may get instead of a proper handshake: each connection ends (by the
    // broker at once where it cannot go on, not at the logon time-out), gives back what it held,
    // and the broker serves the next client. In the bytes, %HELLO% stands for a real ClientHello.
    void tlsHandshakeFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("answered");     // the broker answers with its part of the handshake
        QTest::addColumn<bool>("clientCloses"); // else the broker must end the connection
        QTest::addColumn<QString>("logged");    // in the broker's log, when not empty

        const QString failed = QStringLiteral("closing: TLS handshake failed: ");
        QTest::newRow("HTTP request") << QByteArray("GET / HTTP/1.1\r\nHost: broker\r\n\r\n")
                                      << false << false << failed + QStringLiteral("http request");
        QTest::newRow("request line in plain text")
            << QByteArray("{\"id\":1,\"op\":\"getDirectory\"}\n") << false << false << failed;
        QTest::newRow("zero bytes") << QByteArray(300, '\0') << false << false << failed;
        QTest::newRow("ClientHello, then garbage")
            << QByteArray("%HELLO%") + QByteArray(64, 'x') << true << false << failed;
        QTest::newRow("ClientHello cut short, then closed")
            << QByteArray("\x16\x03\x01\x01\x00\x01\x00\x00\xfc\x03\x03garbage", 18) << false
            << true << QString();
        QTest::newRow("closed after the broker's answer to a ClientHello")
            << QByteArray("%HELLO%") << true << true << QString();
    }

    void tlsHandshakeFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, answered);
        QFETCH(bool, clientCloses);
        QFETCH(QString, logged);
        DevBroker broker(tlsForFailures());
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        if (bytes.contains("%HELLO%")) {
            const QByteArray hello = clientHello();
            QVERIFY(!hello.isEmpty());
            bytes.replace("%HELLO%", hello);
        }
        const int descriptors = openDescriptors(broker);
        {
            WireClient client(port(broker)); // plain TCP: the bytes go as they are
            QVERIFY(client.connected());
            QVERIFY(client.sendRaw(bytes));
            QTcpSocket& socket = client.socket();
            if (answered) {
                QVERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead(5000));
                QCOMPARE(socket.read(1), QByteArray("\x16")); // a handshake record
            }
            if (clientCloses)
                socket.disconnectFromHost();
            else
                QVERIFY(client.closedByServer());
        }
        if (!logged.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(broker.errorOutput().contains(logged),
                                      qPrintable(broker.errorOutput()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(broker), descriptors, kFailedConnectionGoneMs);
        verifyServing(broker);
    }

    // A TLS 1.2 client that asks to renegotiate is closed (the broker does not renegotiate);
    // others are served. Checked with OpenSSL's own client, which can ask.
    void tlsRenegotiationIsRefused()
    {
        DevBroker broker(tlsForFailures());
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        QProcess client;
        client.start(QStringLiteral("openssl"),
                     QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"),
                                 broker.address(), QStringLiteral("-tls1_2"),
                                 QStringLiteral("-CAfile"),
                                 testCertificate(QStringLiteral("trusted/ca.pem"))});
        QVERIFY(client.waitForStarted(5000));
        QByteArray output;
        const QDeadlineTimer deadline(10'000);
        while (!output.contains("Verify return code") && !deadline.hasExpired() &&
               client.state() == QProcess::Running) {
            client.waitForReadyRead(100);
            output += client.readAllStandardOutput();
        }
        QVERIFY2(output.contains("Verify return code: 0"), output.constData());
        client.write("R\n"); // s_client's command to renegotiate
        QTRY_VERIFY2_WITH_TIMEOUT(broker.errorOutput().contains(QLatin1String("renegotiate")),
                                  qPrintable(broker.errorOutput()), 5000);
        QVERIFY(client.waitForFinished(5000));
        verifyServing(broker);
    }

    // Certificate and key files the broker cannot serve with stop it at start, naming the
    // option and the file; in the paths, %TMP% is a folder of the test's own.
    void tlsFilesRefused_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QString certificate = testCertificate(QStringLiteral("trusted/broker.pem"));
        const QString key = testCertificate(QStringLiteral("trusted/broker.key"));
        QTest::newRow("no certificate file") << QStringLiteral("%TMP%/none.pem") << key
                                             << QStringLiteral("--tls-cert %TMP%/none.pem:");
        QTest::newRow("no certificate in the file")
            << key << key << QStringLiteral("--tls-cert %1: no PEM certificate").arg(key);
        QTest::newRow("no key file") << certificate << QStringLiteral("%TMP%/none.key")
                                     << QStringLiteral("--tls-key %TMP%/none.key:");
        QTest::newRow("no key in the file")
            << certificate << certificate
            << QStringLiteral("--tls-key %1: no unencrypted PEM private key").arg(certificate);
        QTest::newRow("key with a pass phrase")
            << certificate << QStringLiteral("%TMP%/encrypted.key")
            << QStringLiteral("--tls-key %TMP%/encrypted.key: no unencrypted PEM private key");
        QTest::newRow("key of another certificate")
            << certificate << testCertificate(QStringLiteral("untrusted/broker.key"))
            << QStringLiteral("is not the key of the certificate in %1").arg(certificate);
    }

    void tlsFilesRefused()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QTemporaryDir dir;
        certificate.replace(QLatin1String("%TMP%"), dir.path());
        key.replace(QLatin1String("%TMP%"), dir.path());
        message.replace(QLatin1String("%TMP%"), dir.path());
        if (key.endsWith(QLatin1String("encrypted.key")))
            QCOMPARE(
                QProcess::execute(QStringLiteral("openssl"),
                                  {QStringLiteral("pkey"), QStringLiteral("-in"),
                                   testCertificate(QStringLiteral("trusted/broker.key")),
                                   QStringLiteral("-aes256"), QStringLiteral("-passout"),
                                   QStringLiteral("pass:secret"), QStringLiteral("-out"), key}),
                0);
        QProcess broker;
        broker.start(QStringLiteral(KESTRO_DEVBROKER_PATH),
                     {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--state"), dir.filePath(QStringLiteral("state")),
                      QStringLiteral("--tls-cert"), certificate, QStringLiteral("--tls-key"), key});
        broker.closeWriteChannel(); // nothing may wait for a pass phrase
        QVERIFY(broker.waitForFinished(10'000));
        QCOMPARE(broker.exitCode(), 1);
        const QString errors = QString::fromUtf8(broker.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY2(!broker.readAllStandardOutput().contains("listening"), "the broker served");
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
