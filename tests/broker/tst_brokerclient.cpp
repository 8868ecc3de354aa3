/*
 * Drives a BrokerClient against peers on the local machine that misbehave in a chosen way and
 * checks how each failure is reported: its kind, its text and how long it took. Most tests give a
 * FakePeer its reply lines, start it through peerAddress() and log on, either with logonFailure()
 * or directly when later calls matter. Replies are matched to requests by position, so the order
 * of the client's calls decides which line each one gets. The tests share the global settings(),
 * whose TLS switch is turned off before each test and on again after it.
 */
#include "broker/BrokerClient.h"
#include "base/Settings.h"
#include "base/Wait.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

using namespace kestro;
using namespace kestro::broker;

namespace {
// A peer in its own thread that accepts one connection and answers each line with a fixed
// text (or never answers), to stand for a broken broker. With several replies the n-th line gets
// the n-th (the last one from then on). "@id" in a reply stands for the id of the request it
// answers, as a broker echoes it. The peer stops when it goes away, also when a test ends early.
class FakePeer : public QThread {
public:
    // Braces make a list of this one reply, which then answers every line. A null QByteArray gives
    // a peer that never answers.
    explicit FakePeer(QByteArray reply) : m_replies{std::move(reply)} {}
    explicit FakePeer(QList<QByteArray> replies) : m_replies(std::move(replies)) {}
    // The wait has to come before the members go, since run() still uses them. The loops in run()
    // look at m_stop between waits of 50 ms, so the thread ends soon after the flag is set.
    ~FakePeer() override
    {
        m_stop = true;
        wait();
    }
    // Holds the port only after waitReady() has returned; before that it is 0 or still being
    // written by the thread.
    quint16 port() const { return m_port; }
    // Takes the single permit that run() releases, so a second call for the same run would block.
    void waitReady() { m_ready.acquire(); }

protected:
    // Server and socket are created here so that they belong to this thread. It runs no event
    // loop, hence the blocking waitFor calls.
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        QElapsedTimer alive;
        alive.start();
        // The 10 seconds are counted from the thread's start and cover both loops, so a client
        // that never connects or never leaves cannot hold up the test run.
        while (!m_stop && !server.hasPendingConnections() && alive.elapsed() < 10'000)
            server.waitForNewConnection(50);
        QTcpSocket* socket = server.nextPendingConnection();
        if (!socket)
            return;
        while (!m_stop && socket->state() == QAbstractSocket::ConnectedState &&
               alive.elapsed() < 10'000) {
            socket->waitForReadyRead(50);
            // One read can bring several requests; each whole line gets its own reply.
            while (socket->canReadLine()) {
                const QByteArray request = socket->readLine();
                // A request that is not JSON or has no numeric id counts as id 0.
                const QByteArray id = QByteArray::number(
                    QJsonDocument::fromJson(request).object().value(QStringLiteral("id")).toInteger());
                // The index stops at the last reply: with three replies, the lines get 0, 1, 2, 2
                // and so on.
                QByteArray reply = m_replies.at(qMin(m_lines++, m_replies.size() - 1));
                // Null means silence, but the line has been counted, so a null entry can stand at
                // any place in the list.
                if (!reply.isNull()) {
                    // Done before the split at "@later", so the late part carries the id of the
                    // earlier request too.
                    reply.replace("@id", id);
                    // "@later": what follows comes a moment later, after the client's next
                    // request has gone out.
                    const qsizetype later = reply.indexOf("@later");
                    socket->write(later < 0 ? reply : reply.left(later));
                    socket->flush();
                    if (later >= 0) {
                        // Only waits for the next request to arrive and does not read it; the loop
                        // around this picks it up afterwards and gives it the next reply.
                        socket->waitForReadyRead(2000);
                        socket->write(reply.mid(later + 6));
                        socket->flush();
                    }
                }
            }
        }
    }

private:
    QList<QByteArray> m_replies;
    qsizetype m_lines = 0;
    quint16 m_port = 0;
    QSemaphore m_ready;
    // Written by the test's thread and read by the peer's, hence atomic.
    std::atomic<bool> m_stop = false;
};

// Logs on at the address and answers the failure with how long it took; nullopt when the
// logon succeeded.
struct LogonFailure {
    BrokerError error;
    qint64 elapsedMs;
};
// The time covers the logon alone. An exception other than BrokerError is not caught here and
// fails the calling test.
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

// Starts the thread and returns only when the port is known, so the client cannot come too early.
// To be called once for each peer.
QString peerAddress(FakePeer& peer)
{
    peer.start();
    peer.waitReady();
    return QStringLiteral("127.0.0.1:%1").arg(peer.port());
}

// Port 0 lets the system pick a free one, so the number is one that had no listener a moment ago.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when the server goes away
}
} // namespace

// Enough for a logon and for getDirectory(); a statement also needs an "answer".
const QByteArray okLine("{\"ok\":true,\"id\":@id}\n");

class BrokerClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // These peers speak plain TCP; TLS has tests of its own against the dev broker.
    void init() { settings().brokerTls = false; }
    void cleanup() { settings().brokerTls = true; }

    void refusedPortFailsAtOnce()
    {
        const QString address = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        const auto failure = logonFailure(address);
        QVERIFY2(failure, "logon to a closed port succeeded");
        // Far below the 30 s default call time-out, so a client that waited instead of reporting
        // the refusal would fail here.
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
        // One past the 16-bit range would do; 70000 is above 65535 and would become 4464 if cut to
        // 16 bits.
        QTest::newRow("port too large") << "localhost:70000";
        QTest::newRow("empty host") << ":7251";
    }
    void badAddressFails()
    {
        QFETCH(QString, address);
        BrokerClient client;
        client.setServer(address);
        // Only the logon stands inside the check, so setServer() has to take a bad address without
        // throwing.
        QVERIFY_THROWS_EXCEPTION(BrokerError, client.logon({}, {}, {}));
    }

    void silentBrokerTimesOutNamingTheAddress()
    {
        settings().brokerTimeoutMs = 1500;
        FakePeer peer{QByteArray()};
        const QString address = peerAddress(peer);
        const auto failure = logonFailure(address);
        QVERIFY2(failure, "a silent broker answered");
        // Leaves 100 ms below the 1500 set above for timer inaccuracy, while still showing that
        // the client really waited.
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
        // This row and the next carry the right id, so they fail for the missing field and not for
        // a mismatched answer.
        QTest::newRow("no ok field") << QByteArray("{\"answer\":\"1\",\"id\":@id}\n");
        QTest::newRow("error without code")
            << QByteArray("{\"ok\":false,\"description\":\"x\",\"id\":@id}\n");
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
        FakePeer peer{okLine};
        BrokerClient client;
        client.setServer(peerAddress(peer));
        {
            BrokerConnection connection = client.logon({}, {}, {});
            // The peer repeats okLine with the right id, so the missing "answer" is the only thing
            // wrong with it.
            QVERIFY_THROWS_EXCEPTION(BrokerError, connection.runStatement(QStringLiteral("x")));
        }
        peer.wait();
    }

    void errorResponseCarriesCode()
    {
        // The newline is a separate literal because a raw string would send a backslash and an n,
        // and the peer's line would never end.
        FakePeer peer{QByteArray(R"({"ok":false,"code":-2147352567,"description":"Logon refused","id":@id})" "\n")};
        const auto failure = logonFailure(peerAddress(peer));
        QVERIFY2(failure, "refused logon accepted");
        QVERIFY(failure->error.isRefusedLogin());
        QCOMPARE(failure->error.code(), refusedLoginCode);
        QCOMPARE(failure->error.description(), QStringLiteral("Logon refused"));
        peer.wait();
    }

    // One answer line per request: a second line, whichever call it follows, ends the operation
    // instead of being read as the next call's answer.
    void surplusLineIsRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        // Both lines come with the logon's reply, so the second is there before getDirectory() is
        // called.
        QTest::newRow("after the logon") << QList<QByteArray>{okLine + okLine};
        // Logon and getDirectory() get one line each and the first statement gets two. The second
        // line is a well-formed answer, so taking it for statement "y" would go unnoticed without
        // the check.
        QTest::newRow("after a statement")
            << QList<QByteArray>{okLine, okLine,
                                 "{\"ok\":true,\"answer\":\"1\",\"id\":@id}\n{\"ok\":true,"
                                 "\"answer\":\"1\",\"id\":@id}\n"};
        QTest::newRow("unasked, between calls") << QList<QByteArray>{okLine, okLine + okLine};
    }
    void surplusLineIsRefused()
    {
        QFETCH(QList<QByteArray>, replies);
        FakePeer peer{replies};
        const QString address = peerAddress(peer);
        BrokerClient client;
        client.setServer(address);
        // Any of the four calls may be the one that notices the extra line; what counts is that
        // the sequence does not reach its end.
        try {
            BrokerConnection connection = client.logon({}, {}, {});
            connection.getDirectory();
            connection.runStatement(QStringLiteral("x"));
            connection.runStatement(QStringLiteral("y"));
            QFAIL("the surplus line was taken");
        } catch (const BrokerError& error) {
            QCOMPARE(error.kind(), BrokerFailure::Protocol);
            QVERIFY2(error.description().contains(address), qPrintable(error.description()));
        }
        peer.wait();
    }

    // Every answer carries the id of the request it answers; another id, or none, ends the
    // connection as a protocol failure.
    void answerForAnotherRequestIsRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no id") << QByteArray("{\"ok\":true}\n");
        QTest::newRow("another id") << QByteArray("{\"ok\":true,\"id\":7}\n");
        // The logon is request 1, so the value would match; only its type is wrong.
        QTest::newRow("the id as text") << QByteArray("{\"ok\":true,\"id\":\"1\"}\n");
        QTest::newRow("an error line answering no request")
            << QByteArray("{\"ok\":false,\"code\":-2147467259,\"description\":\"too many "
                          "connections\"}\n");
    }
    void answerForAnotherRequestIsRefused()
    {
        QFETCH(QByteArray, reply);
        FakePeer peer{reply};
        const QString address = peerAddress(peer);
        const auto failure = logonFailure(address);
        QVERIFY2(failure, "an answer to another request was taken");
        QCOMPARE(failure->error.kind(), BrokerFailure::Protocol);
        QVERIFY(!failure->error.isRefusedLogin());
        const QString text = failure->error.description();
        QVERIFY2(text.contains(address) && text.contains(QLatin1String("did not match the request")),
                 qPrintable(text));
        // The peer's own description must survive in the text, since it tells the operator the
        // real reason although the answer belongs to no request.
        if (reply.contains("too many"))
            QVERIFY2(text.contains(QLatin1String("too many connections")), qPrintable(text));
    }

    // A surplus line that comes only after the next request went out is not taken as that
    // request's answer: its id is the earlier request's. The connection is closed after it.
    void lateSurplusLineIsRefused()
    {
        const QByteArray lateCopy("{\"ok\":true,\"answer\":\"1\",\"id\":@id}\n");
        // Request 1 gets okLine. Request 2 gets its answer at once and a copy of it after request
        // 3 has gone out. Request 3 gets nothing of its own, so the copy with id 2 is the only
        // line the client could take for it.
        FakePeer peer{QList<QByteArray>{okLine, lateCopy + "@later" + lateCopy, QByteArray()}};
        const QString address = peerAddress(peer);
        BrokerClient client;
        client.setServer(address);
        // Declared outside the try so that the connection outlives the failure and can be used
        // once more below.
        std::optional<BrokerConnection> connection;
        try {
            connection = client.logon({}, {}, {});
            connection->getDirectory();
            const QString answer = connection->runStatement(QStringLiteral("x"));
            QFAIL(qPrintable(QStringLiteral("the late line was taken as the answer \"%1\"").arg(answer)));
        } catch (const BrokerError& error) {
            QCOMPARE(error.kind(), BrokerFailure::Protocol);
            QVERIFY2(error.description().contains(address) &&
                         error.description().contains(QLatin1String("(request 3, answer with the id 2)")),
                     qPrintable(error.description()));
        }
        // Shows that the failure above came after the logon, not from it.
        QVERIFY(connection);
        try {
            connection->runStatement(QStringLiteral("y"));
            QFAIL("the connection stayed open after the protocol failure");
        } catch (const BrokerError& error) {
            QCOMPARE(error.kind(), BrokerFailure::Closed);
        }
    }

    // The connection and its TLS handshake have a limit of their own: a listener that accepts
    // and never answers is told within BrokerConnectSeconds, not after the call time-out.
    void silentListenerIsToldWithinTheConnectLimit()
    {
        QTcpServer listener; // accepts (the kernel does) and never answers
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
        const InstallationSettings saved = settings();
        // With plain TCP the connection would be complete as soon as the kernel accepts it. The
        // TLS handshake needs an answer, so it is what runs into the connect limit.
        settings().brokerTls = true;
        settings().brokerConnectMs = 1000;
        // Set far above the connect limit, so the elapsed time tells which of the two ended the
        // wait.
        settings().brokerTimeoutMs = 60'000;
        const auto failure = logonFailure(address);
        // Put back before the checks, because a failing QVERIFY leaves the function at once.
        settings() = saved;
        settings().brokerTls = false;
        QVERIFY2(failure, "a silent listener answered");
        QCOMPARE(failure->error.kind(), BrokerFailure::TimedOut);
        QVERIFY2(failure->elapsedMs >= 900 && failure->elapsedMs < 5000,
                 qPrintable(QString::number(failure->elapsedMs)));
        QVERIFY2(failure->error.description().contains(
                     QStringLiteral("no answer from the broker at %1").arg(address)),
                 qPrintable(failure->error.description()));
        QVERIFY2(failure->error.description().contains(QLatin1String("BrokerConnectSeconds")),
                 qPrintable(failure->error.description()));
    }

    // Every wait for the broker goes through the wait hook, named by the address; the hook's
    // cancel ends the wait at once as a cancelled failure, not a time-out.
    void waitsAreShownAndCancelledThroughTheHook()
    {
        struct ScriptedWaits final : WaitObserver {
            QStringList started;
            int ended = 0;
            void waitStarted(OperatorWait& wait) override
            {
                started << wait.what();
                // The timer fires only if the wait keeps the event loop running. The reference is
                // used 200 ms later, so the wait must still be going on then, which the silent
                // listener brings about.
                QTimer::singleShot(200, [&wait] { wait.cancel(); });
            }
            void waitEnded(OperatorWait&) override { ++ended; }
        } waits;
        QTcpServer listener; // accepts (the kernel does) and never answers
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
        const InstallationSettings saved = settings();
        settings().brokerTls = true;
        setWaitObserver(&waits);
        const auto failure = logonFailure(address);
        // The observer is a local object, so it is taken out before any check can leave the
        // function.
        setWaitObserver(nullptr);
        settings() = saved;
        settings().brokerTls = false;
        QVERIFY2(failure, "a silent listener answered");
        QCOMPARE(failure->error.kind(), BrokerFailure::Cancelled);
        QCOMPARE(failure->error.description(), cancelledText);
        QVERIFY2(failure->elapsedMs < 1500, qPrintable(QString::number(failure->elapsedMs)));
        // Connecting and the TLS handshake count as a single wait: one start, and one end even
        // though it was cancelled.
        QCOMPARE(waits.started, QStringList{QStringLiteral("the broker at ") + address});
        QCOMPARE(waits.ended, 1);
    }

    // Codes are 32-bit: a wider one is a malformed answer, never read as another code.
    void errorCodeOutOfRangeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("code");
        // Cut to 32 bits this is 2147614729 - 4294967296 = -2147352567, the code of a refused
        // logon, so a careless reading would blame the password.
        QTest::newRow("2147614729 (0x80020009 unsigned)") << QByteArray("2147614729");
        // One below the smallest 32-bit value, -2147483648.
        QTest::newRow("below INT32") << QByteArray("-2147483649");
        // Dropping the fraction would give the refused-logon code again.
        QTest::newRow("fraction") << QByteArray("-2147352567.5");
        QTest::newRow("text") << QByteArray("\"-2147352567\"");
    }
    void errorCodeOutOfRangeIsRefused()
    {
        QFETCH(QByteArray, code);
        FakePeer peer{"{\"ok\":false,\"code\":" + code +
                      ",\"description\":\"Logon refused\",\"id\":@id}\n"};
        const auto failure = logonFailure(peerAddress(peer));
        QVERIFY2(failure, "an answer with a bad code was taken as a success");
        QVERIFY(!failure->error.isRefusedLogin());
        QCOMPARE(failure->error.kind(), BrokerFailure::Protocol);
        QVERIFY2(failure->error.description().contains(QLatin1String("malformed error answer")),
                 qPrintable(failure->error.description()));
        peer.wait();
    }

    // Numbers of the periodic-process methods fit their types or are refused.
    void periodicNumberOutOfRangeIsRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("result");
        // The values are chosen so that cutting them would often look valid: 2^32+1 becomes 1 in
        // 32 bits, and 65537 becomes 1 in 16 bits. The others lie just past a limit, such as 32768
        // after the qint16 maximum of 32767.
        QTest::newRow("interval 2^32+1") << "getInterval" << QByteArray("[4294967297,1]");
        QTest::newRow("interval unit 2^31") << "getInterval" << QByteArray("[1,2147483648]");
        QTest::newRow("week days 2^32+1") << "getWeekDays" << QByteArray("4294967297");
        QTest::newRow("month step 2^15") << "getMonthStep" << QByteArray("32768");
        QTest::newRow("year day 2^16+1") << "getYearDate" << QByteArray("[1,65537]");
        QTest::newRow("kind fraction") << "getScheduleKind" << QByteArray("1.5");
        QTest::newRow("kind 2^64") << "getScheduleKind" << QByteArray("18446744073709551616");
    }
    void periodicNumberOutOfRangeIsRefused()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, result);
        // One reply for each call in order: logon, getDirectory(), findObject() and then the
        // method under test, whose result is the only bad part.
        FakePeer peer{QList<QByteArray>{okLine, okLine, "{\"ok\":true,\"found\":true,\"id\":@id}\n",
                                        "{\"ok\":true,\"result\":" + result + ",\"id\":@id}\n"}};
        BrokerClient client;
        client.setServer(peerAddress(peer));
        try {
            BrokerConnection connection = client.logon({}, {}, {});
            std::optional<PeriodicProcess> process =
                connection.getDirectory().findObject(QStringLiteral("\\P"));
            QVERIFY(process);
            qint32 a = 0;
            qint32 b = 0;
            qint16 day = 0;
            if (method == QLatin1String("getInterval"))
                process->getInterval(a, b);
            else if (method == QLatin1String("getWeekDays"))
                a = process->getWeekDays();
            else if (method == QLatin1String("getMonthStep"))
                day = process->getMonthStep();
            else if (method == QLatin1String("getYearDate"))
                process->getYearDate(a, day);
            else
                a = process->getScheduleKind();
            // Shows the numbers that were accepted, which tells a truncated value from a wrongly
            // rounded one.
            QFAIL(qPrintable(QStringLiteral("taken as %1 %2 %3").arg(a).arg(b).arg(day)));
        } catch (const BrokerError& error) {
            QCOMPARE(error.kind(), BrokerFailure::Protocol);
            QVERIFY2(error.description().contains(method), qPrintable(error.description()));
        }
        peer.wait();
    }

    // BrokerTimeoutSeconds outside 1..3600 is named at the first broker call, and the default
    // stays in force instead of an overflowed time-out.
    void timeoutSettingIsRangeChecked_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expectedMs"); // 0: refused
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("one hour and a second") << "3601" << 0;
        // 2147484 s is 2147484000 ms, 353 more than the largest 32-bit int, 2147483647.
        QTest::newRow("overflows as milliseconds") << "2147484" << 0;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << 0;
        QTest::newRow("not a number") << "ten" << 0;
        QTest::newRow("one second") << "1" << 1000;
        QTest::newRow("one hour") << "3600" << 3'600'000;
    }
    void timeoutSettingIsRangeChecked()
    {
        QFETCH(QString, value);
        QFETCH(int, expectedMs);
        const InstallationSettings saved = settings();
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("kestro.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BrokerTimeoutSeconds=" + value.toUtf8() + "\n");
        file.close();
        settings().brokerTimeoutMs = 30'000;
        loadSettingsFrom(ini);
        // The result is copied and the global settings are put back before any check, so a failing
        // row leaves nothing behind for the next.
        const InstallationSettings loaded = settings();
        settings() = saved;
        if (expectedMs != 0) {
            QCOMPARE(loaded.brokerTimeoutMs, expectedMs);
            QVERIFY(loaded.brokerSettingsError.isEmpty());
            return;
        }
        QCOMPARE(loaded.brokerTimeoutMs, 30'000);
        // Only the error text goes into the live settings. The logon must stop on it before
        // connecting: the port is closed, so an attempt to connect would give another kind of
        // failure than Settings.
        settings().brokerSettingsError = loaded.brokerSettingsError;
        const auto failure = logonFailure(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        settings() = saved;
        QVERIFY(failure);
        QCOMPARE(failure->error.kind(), BrokerFailure::Settings);
        const QString text = failure->error.description();
        QVERIFY2(text.contains(QLatin1String("BrokerTimeoutSeconds")) &&
                     text.contains(QLatin1String("from 1 to 3600")) &&
                     text.contains(QLatin1Char('"') + value + QLatin1Char('"')),
                 qPrintable(text));
    }
};

KESTRO_TEST_MAIN(BrokerClientTest)
#include "tst_brokerclient.moc"
