// The dev broker under clients that try to exhaust it: each stays within its limit while
// another client is served; and statements.log stays whole through kills.
#include "WireClient.h"
#include "support/DevBroker.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/socket.h>

using namespace kestro::test;

namespace {
const QString resaxStart = QStringLiteral(
    "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\pfResax.start()");
const QString readFinanceConfig =
    QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)");
constexpr qint64 badRequest = -2147024809;

DevBrokerOptions plain(QStringList arguments = {})
{
    return DevBrokerOptions{.certificates = {}, .arguments = std::move(arguments)};
}

// A broker whose resident memory is its own: in the sanitizer build, AddressSanitizer would
// otherwise keep up to 256 MiB of freed blocks back from reuse (its quarantine), and the figure
// would measure that instead of the broker's buffers. Later ASAN_OPTIONS entries win.
DevBrokerOptions plainForMemory(QStringList arguments = {})
{
    DevBrokerOptions options = plain(std::move(arguments));
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    if (!asan.isEmpty())
        asan += ':';
    asan += "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    options.environment << QStringLiteral("ASAN_OPTIONS=") + QString::fromLatin1(asan);
    return options;
}

// How much the broker's memory may grow under a flood: its bounded buffers, with room for the
// sanitizer's shadow memory and red zones in the sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
constexpr double floodGrowthMiB = 2 * 64;
#else
constexpr double floodGrowthMiB = 64;
#endif

quint16 portOf(const DevBroker& broker) { return quint16(broker.port().toUInt()); }

// The broker process's resident memory in MiB.
double residentMiB(DevBroker& broker)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(broker.process().processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

int openDescriptors(DevBroker& broker)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(broker.process().processId()))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// Another client logs on and starts a process within a second.
void verifyServedPromptly(const DevBroker& broker)
{
    QElapsedTimer timer;
    timer.start();
    WireClient client(portOf(broker));
    QVERIFY(client.connected());
    QVERIFY(client.logon(broker.user(), broker.password()));
    QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

QByteArray requestLine(const QString& op, const QString& statement = {})
{
    QJsonObject request{{QStringLiteral("op"), op}};
    if (!statement.isNull())
        request.insert(QStringLiteral("statement"), statement);
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

// Writes without waiting for answers until the broker stops taking them (or limit bytes);
// answers how much went out.
qint64 floodUntilHeldBack(QTcpSocket& socket, const QByteArray& chunk, qint64 limit)
{
    qint64 sent = 0;
    while (sent < limit) {
        socket.write(chunk);
        if (!socket.waitForBytesWritten(500) && socket.bytesToWrite() > 0)
            break; // the broker is not reading: held back by TCP
        sent += chunk.size();
    }
    return sent;
}
} // namespace

class tst_limits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A client that sends requests and never reads the answers is read no further once its
    // unread answers pass --max-output; the broker's memory stays small and others are served.
    void clientThatNeverReads_data()
    {
        QTest::addColumn<bool>("loggedOn");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("before logon, small requests") << false << QByteArray("{}\n");
        QTest::newRow("logged on, documents") << true << requestLine("runStatement", readFinanceConfig);
    }
    void clientThatNeverReads()
    {
        QFETCH(bool, loggedOn);
        QFETCH(QByteArray, request);
        DevBroker broker(plainForMemory({QStringLiteral("--max-output"), QStringLiteral("1048576")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        const double before = residentMiB(broker);
        WireClient flood(portOf(broker));
        if (loggedOn)
            QVERIFY(flood.logon(broker.user(), broker.password()));
        QByteArray chunk;
        while (chunk.size() < 256 * 1024)
            chunk += request;
        const qint64 sent = floodUntilHeldBack(flood.socket(), chunk, 400 * 1024 * 1024);
        QVERIFY2(sent < 400 * 1024 * 1024, "the broker took 400 MB of requests nobody read");
        const double after = residentMiB(broker);
        QVERIFY2(after - before < floodGrowthMiB, qPrintable(QStringLiteral("%1 MiB -> %2 MiB").arg(before).arg(after)));
        verifyServedPromptly(broker);
    }

    // 300 connections that never log on: the broker holds at most --max-connections of them,
    // the oldest give way, and a client that logs on at once is served.
    void manyIdleConnections()
    {
        DevBroker broker(plain({QStringLiteral("--max-connections"), QStringLiteral("40")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        const int baseline = openDescriptors(broker);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 300; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QStringLiteral("127.0.0.1"), portOf(broker));
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        verifyServedPromptly(broker);
        QVERIFY2(openDescriptors(broker) <= baseline + 40,
                 qPrintable(QStringLiteral("%1 descriptors").arg(openDescriptors(broker))));
    }

    // When every connection has logged on, one more is refused with a message.
    void capOfLoggedOnConnections()
    {
        DevBroker broker(plain({QStringLiteral("--max-connections"), QStringLiteral("3")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<WireClient>(portOf(broker)));
            QVERIFY(clients.back()->logon(broker.user(), broker.password()));
        }
        WireClient fourth(portOf(broker));
        const auto answer = fourth.call(QJsonObject{{QStringLiteral("op"), QStringLiteral("logon")}});
        QVERIFY(answer);
        QVERIFY2(answer->value(QStringLiteral("description")).toString().contains(QLatin1String("at most 3")),
                 qPrintable(answer->value(QStringLiteral("description")).toString()));
        // Once one goes, there is room again (as soon as the broker has seen it go).
        clients.pop_back();
        QElapsedTimer timer;
        timer.start();
        bool served = false;
        while (!served && timer.elapsed() < 5000) {
            WireClient again(portOf(broker));
            served = again.logon(broker.user(), broker.password());
            if (!served)
                QTest::qWait(50);
        }
        QVERIFY(served);
    }

    // Time-outs: a connection that does not log on, and a request line left unfinished.
    void idleTimeouts_data()
    {
        QTest::addColumn<bool>("loggedOn");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("answered");
        QTest::newRow("never logs on") << false << QByteArray() << false;
        QTest::newRow("unfinished line before logon") << false << QByteArray("{\"op\":\"lo") << true;
        QTest::newRow("unfinished line after logon") << true << QByteArray("{\"op\":\"run") << true;
    }
    void idleTimeouts()
    {
        QFETCH(bool, loggedOn);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, answered);
        DevBroker broker(plain({QStringLiteral("--logon-timeout"), QStringLiteral("1"),
                                QStringLiteral("--line-timeout"), QStringLiteral("0.5")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        WireClient client(portOf(broker), 4000);
        if (loggedOn)
            QVERIFY(client.logon(broker.user(), broker.password()));
        QVERIFY(client.sendRaw(bytes));
        QElapsedTimer timer;
        timer.start();
        if (answered) {
            const auto response = client.response();
            QVERIFY(response);
            QCOMPARE(response->value(QStringLiteral("code")).toInteger(), badRequest);
        }
        QVERIFY(client.closedByServer());
        QVERIFY(timer.elapsed() < 3000);
        verifyServedPromptly(broker);
    }

    // A line of 64 MiB + 1 byte arriving in pieces, its LF in the last one, is refused.
    void overlongLineInPieces()
    {
        DevBroker broker(plain());
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        const QByteArray head("{\"op\":\"runStatement\",\"statement\":\"");
        const QByteArray tail("\"}\n");
        const qint64 lineBytes = 64 * 1024 * 1024 + 1;
        QByteArray line = head;
        line += QByteArray(lineBytes - head.size() - tail.size() + 1, 'x');
        line += tail;
        QCOMPARE(line.size(), lineBytes + 1);
        WireClient client(portOf(broker), 30'000);
        QVERIFY(client.logon(broker.user(), broker.password()));
        constexpr qsizetype piece = 3 * 1024 * 1024 + 17;
        for (qsizetype at = 0; at < line.size(); at += piece)
            if (!client.sendRaw(line.mid(at, piece)))
                break; // the broker may close before the last piece
        const auto response = client.response();
        QVERIFY(response);
        QCOMPARE(response->value(QStringLiteral("code")).toInteger(), badRequest);
        QVERIFY(response->value(QStringLiteral("description")).toString().contains(QLatin1String("longer than")));
        QVERIFY(client.closedByServer());
        verifyServedPromptly(broker);
    }

    // Requests followed by a half-close (the client shuts its sending side) are answered.
    void halfClosedRequestIsAnswered()
    {
        DevBroker broker(plain());
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        WireClient client(portOf(broker));
        QVERIFY(client.logon(broker.user(), broker.password()));
        QVERIFY(client.sendRaw(requestLine(QStringLiteral("runStatement"), resaxStart) +
                               requestLine(QStringLiteral("runStatement"), readFinanceConfig)));
        QCOMPARE(::shutdown(int(client.socket().socketDescriptor()), SHUT_WR), 0);
        const auto first = client.response();
        QVERIFY(first);
        QCOMPARE(first->value(QStringLiteral("answer")).toString(), QStringLiteral("1"));
        const auto second = client.response();
        QVERIFY(second);
        QVERIFY(second->value(QStringLiteral("answer")).toString().startsWith(QLatin1String("<?xml")));
        verifyServedPromptly(broker);
    }

    // Long statements are logged shortened, and the log is rotated at its size limit.
    void statementsLogIsBounded()
    {
        DevBroker broker(plain({QStringLiteral("--log-text-max"), QStringLiteral("100"),
                                QStringLiteral("--log-file-max"), QStringLiteral("4096")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        WireClient client(portOf(broker));
        QVERIFY(client.logon(broker.user(), broker.password()));
        const QString longStatement = QStringLiteral("\\CRVNowhere\\") + QString(5000, QLatin1Char('z'));
        QCOMPARE(client.answer(longStatement), QStringLiteral("0"));
        for (int i = 0; i < 100; ++i)
            QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
        const QString log = broker.stateDir() + QStringLiteral("/statements.log");
        QVERIFY(QFileInfo(log).size() <= 4096);
        QVERIFY(QFileInfo(log + QStringLiteral(".1")).size() <= 4096);
        QVERIFY(QFileInfo::exists(log + QStringLiteral(".1")));
        QCOMPARE(broker.statements().constLast(), resaxStart);

        DevBroker fresh(plain({QStringLiteral("--log-text-max"), QStringLiteral("100")}));
        WireClient other(portOf(fresh));
        QVERIFY(other.logon(fresh.user(), fresh.password()));
        QCOMPARE(other.answer(longStatement), QStringLiteral("0"));
        QFile file(fresh.stateDir() + QStringLiteral("/statements.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        QCOMPARE(record.value(QStringLiteral("statement")).toString(), longStatement.left(100));
        QCOMPARE(record.value(QStringLiteral("shortened")).toBool(), true);
        QCOMPARE(record.value(QStringLiteral("length")).toInteger(), longStatement.size());
    }

    // A cut record (the broker killed during an append) never runs into the next one: kills at
    // random moments while a client sends statements, and a cut line left by hand.
    void statementsLogWholeAfterKills()
    {
        QTemporaryDir state;
        const QString log = state.path() + QStringLiteral("/statements.log");
        QStringList sent;
        int kills = 0;
        for (int round = 0; round < 6; ++round) {
            DevBroker broker(state.path(), plain());
            QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
            WireClient client(portOf(broker));
            QVERIFY(client.logon(broker.user(), broker.password()));
            QByteArray burst;
            for (int i = 0; i < 200; ++i) {
                const QString statement = QStringLiteral("\\CRVNowhere\\round%1\\statement%2\\").arg(round).arg(i) +
                                          QString(20'000 + 997 * i, QLatin1Char('k'));
                sent << statement;
                burst += requestLine(QStringLiteral("runStatement"), statement);
            }
            client.socket().write(burst);
            client.socket().waitForBytesWritten(1000);
            QTest::qWait(int(QRandomGenerator::global()->bounded(5, 60)));
            broker.process().kill();
            broker.process().waitForFinished(5000);
            ++kills;
        }
        {
            // A cut line as a kill in the middle of write() would leave it.
            QFile file(log);
            QVERIFY(file.open(QIODevice::Append));
            file.write("{\"statement\":\"\\\\CRVNowhere\\\\cut");
        }
        ++kills;
        DevBroker broker(state.path(), plain());
        WireClient client(portOf(broker));
        QVERIFY(client.logon(broker.user(), broker.password()));
        QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        int cut = 0;
        int whole = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            QVERIFY(line.endsWith('\n'));
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isObject()) {
                ++cut;
                continue;
            }
            const QString statement = doc.object().value(QStringLiteral("statement")).toString();
            // Statements past the log's text limit are logged as their beginning, marked so.
            const bool shortened = doc.object().value(QStringLiteral("shortened")).toBool();
            const bool known = statement == resaxStart ||
                               std::any_of(sent.cbegin(), sent.cend(), [&](const QString& s) {
                                   return shortened ? s.startsWith(statement) && s != statement
                                                    : s == statement;
                               });
            QVERIFY2(known, qPrintable(statement.left(80)));
            ++whole;
        }
        QVERIFY(cut >= 1);
        QVERIFY2(cut <= kills, qPrintable(QString::number(cut)));
        QVERIFY(whole > 1);
        QCOMPARE(broker.statements().constLast(), resaxStart);
    }
};

KESTRO_TEST_MAIN(tst_limits)
#include "tst_limits.moc"
