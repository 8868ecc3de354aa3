// The dev broker under clients that try to exhaust it (floods, slow readers, trickling senders,
// idle and surplus connections): each stays within its limit while another client is served;
// and statements.log stays whole through kills.
#include "WireClient.h"
#include "support/DevBroker.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestro::test;

namespace {
const QString resaxStart = QStringLiteral(
    "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\pfResax.start()");
const QString readFinanceConfig =
    QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)");
const QString writeFinanceConfig =
    QStringLiteral("\\CRVFinance\\GlobalScripts\\writeConfigFile.run(\"");
constexpr qint64 badRequest = -2147024809;
constexpr qint64 stateFailure = -2147467259;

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

// What a raw POSIX client got from the broker: the bytes, and how the connection ended.
struct RawExchange {
    QByteArray received;
    bool ended = false; // the broker ended the connection within the time-out
    bool reset = false; // ... with a reset rather than an orderly end
};

// Connects over plain TCP, sends bytes at once without reading, then reads until the broker
// ends the connection. Raw, so that a reset can be told from an orderly end.
RawExchange sendAndReadToEnd(quint16 port, const QByteArray& bytes, int timeoutMs)
{
    RawExchange result;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return result;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return result;
    }
    (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    while (!deadline.hasExpired()) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            result.received.append(buffer, n);
            continue;
        }
        result.ended = true;
        result.reset = n < 0 && errno == ECONNRESET;
        break;
    }
    ::close(fd);
    return result;
}

// What the broker may grow by while it holds back a reader of 30 MiB of answers at 1 MiB:
// the bound, one answer beyond it, record and socket buffers, heap bookkeeping; in the sanitizer
// build also shadow memory and red zones.
#if defined(__SANITIZE_ADDRESS__)
constexpr double heldReaderGrowthMiB = 20;
#else
constexpr double heldReaderGrowthMiB = 12;
#endif

// What the broker may hold besides the answers of its slow readers: Qt's and SQLite's own,
// heap bookkeeping, one answer beyond the bound per connection; in the sanitizer build also
// the shadow memory of the answers (an eighth) and red zones.
#if defined(__SANITIZE_ADDRESS__)
constexpr double slowReaderBaseMiB = 64 + 64 + 32;
#else
constexpr double slowReaderBaseMiB = 64;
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

// Waits until the broker's memory has grown by no more than a MiB for two seconds, and for as
// long as stillGrowing(resident MiB) holds, at most deadlineMs; answers the resident MiB then.
double steadyResidentMiB(DevBroker& broker, const std::function<bool(double)>& stillGrowing,
                         int deadlineMs)
{
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer steady;
    steady.start();
    double last = residentMiB(broker);
    while (timer.elapsed() < deadlineMs && (steady.elapsed() < 2000 || stillGrowing(last))) {
        QTest::qWait(200);
        const double now = residentMiB(broker);
        if (now > last + 1) {
            last = now;
            steady.restart();
        }
    }
    return residentMiB(broker);
}

int openDescriptors(DevBroker& broker)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(broker.process().processId()))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// Another client logs on and starts a process promptly: within a few seconds, where a client
// locked out would wait without end. A sanitizer build runs the broker several times slower,
// and a loaded machine slower again (4 s was seen there with 60 slow readers held).
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 promptServiceMs = 12'000;
#else
constexpr qint64 promptServiceMs = 3'000;
#endif

void verifyServedPromptly(const DevBroker& broker, const QString& caFile = {})
{
    QElapsedTimer timer;
    timer.start();
    WireClient client(portOf(broker), 5000, caFile);
    QVERIFY(client.connected());
    QVERIFY(client.logon(broker.user(), broker.password()));
    QCOMPARE(client.answer(resaxStart), QStringLiteral("1"));
    QVERIFY2(timer.elapsed() < promptServiceMs, qPrintable(QString::number(timer.elapsed())));
}

// One request line with the id given.
QByteArray requestLine(qint64 id, const QString& op, const QString& statement = {})
{
    QJsonObject request{{QStringLiteral("id"), id}, {QStringLiteral("op"), op}};
    if (!statement.isNull())
        request.insert(QStringLiteral("statement"), statement);
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

// One request line with the client's next id.
QByteArray requestLine(WireClient& client, const QString& op, const QString& statement = {})
{
    return requestLine(client.takeId(), op, statement);
}

// Waits for what was written to go out to the kernel; false when it stops moving for half a
// second (the broker is not reading: TCP holds the client back). Over TLS, QSslSocket passes
// its records on to a socket beneath it, which its waitForBytesWritten does not wait for; so
// there the event loop runs until that socket is empty.
bool writtenOut(QSslSocket& socket)
{
    if (socket.mode() == QSslSocket::UnencryptedMode)
        return socket.waitForBytesWritten(500) || socket.bytesToWrite() == 0;
    const auto pending = [&socket] {
        return socket.bytesToWrite() + socket.encryptedBytesToWrite();
    };
    qint64 left = pending();
    QElapsedTimer still;
    still.start();
    while (left > 0 && still.elapsed() < 500 && socket.state() == QAbstractSocket::ConnectedState) {
        QTest::qWait(5);
        if (pending() < left) {
            left = pending();
            still.restart();
        }
    }
    return left == 0;
}

// Writes requests (op, with the statement unless it is null) without waiting for answers until
// the broker stops taking them (or limit bytes); answers how much went out.
qint64 floodUntilHeldBack(WireClient& client, const QString& op, const QString& statement,
                          qint64 limit)
{
    QSslSocket& socket = client.socket();
    // Qt would otherwise read the answers into the client's memory while it waits to write.
    socket.setReadBufferSize(64 * 1024);
    // The line after its id, made once: the flood must outpace the broker.
    const QByteArray rest = requestLine(1, op, statement).mid(qsizetype(qstrlen("{\"id\":1")));
    qint64 sent = 0;
    while (sent < limit && socket.state() == QAbstractSocket::ConnectedState) {
        QByteArray chunk;
        chunk.reserve(256 * 1024 + rest.size() + 32);
        while (chunk.size() < 256 * 1024)
            chunk += "{\"id\":" + QByteArray::number(client.takeId()) + rest;
        socket.write(chunk);
        if (!writtenOut(socket))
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
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("statement");
        QTest::newRow("before logon, small requests")
            << false << QStringLiteral("getDirectory") << QString();
        QTest::newRow("logged on, documents")
            << true << QStringLiteral("runStatement") << readFinanceConfig;
    }
    void clientThatNeverReads()
    {
        QFETCH(bool, loggedOn);
        QFETCH(QString, op);
        QFETCH(QString, statement);
        DevBroker broker(plainForMemory({QStringLiteral("--max-output"), QStringLiteral("1048576")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        const double before = residentMiB(broker);
        WireClient flood(portOf(broker));
        if (loggedOn)
            QVERIFY(flood.logon(broker.user(), broker.password()));
        const qint64 sent = floodUntilHeldBack(flood, op, statement, 400 * 1024 * 1024);
        QVERIFY2(flood.connected(), "the broker closed the connection during the flood");
        QVERIFY2(sent < 400 * 1024 * 1024, "the broker took 400 MB of requests nobody read");
        const double after = residentMiB(broker);
        QVERIFY2(after - before < floodGrowthMiB, qPrintable(QStringLiteral("%1 MiB -> %2 MiB").arg(before).arg(after)));
        verifyServedPromptly(broker);
    }

    // A client that does not read its answers for a while is held at --max-output (over TLS
    // the bound counts the records waiting for it), and once it reads, it gets every answer.
    void readerHeldBackThenServed_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain TCP") << false;
        QTest::newRow("TLS") << true;
    }
    void readerHeldBackThenServed()
    {
        QFETCH(bool, tls);
        constexpr int requests = 120; // of 256 KiB each: 30 MiB of answers
        DevBrokerOptions options =
            plainForMemory({QStringLiteral("--max-output"), QStringLiteral("1048576")});
        if (tls)
            options.certificates = QStringLiteral("trusted");
        const QString ca = tls ? testCertificate(QStringLiteral("trusted/ca.pem")) : QString();
        DevBroker broker(options);
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        {
            WireClient writer(portOf(broker), 5000, ca);
            QVERIFY(writer.logon(broker.user(), broker.password()));
            const QString document = QStringLiteral("<?xml version=\"1.0\"?><Config>") +
                                     QString(256 * 1024, QLatin1Char('x')) +
                                     QStringLiteral("</Config>");
            QCOMPARE(writer.answer(writeFinanceConfig + escapeForScript(document) +
                                   QStringLiteral("\")")),
                     QStringLiteral("1"));
        }
        const double idle = residentMiB(broker);
        WireClient reader(portOf(broker), 10'000, ca);
        QVERIFY(reader.logon(broker.user(), broker.password()));
        reader.socket().setReadBufferSize(64 * 1024); // reads no further for now
        QByteArray burst;
        for (int i = 0; i < requests; ++i)
            burst += requestLine(reader, QStringLiteral("runStatement"), readFinanceConfig);
        reader.socket().write(burst);
        QVERIFY(writtenOut(reader.socket()));
        // The broker answers until the reader's bound holds it back: then its memory stays put.
        const double grown =
            steadyResidentMiB(broker, [](double) { return false; }, 60'000) - idle;
        QVERIFY2(grown < heldReaderGrowthMiB,
                 qPrintable(QStringLiteral("grown by %1 MiB").arg(grown)));
        reader.socket().setReadBufferSize(0);
        for (int i = 1; i <= requests; ++i) {
            const auto answer = reader.response();
            QVERIFY2(answer, qPrintable(QStringLiteral("no answer %1 of %2").arg(i).arg(requests)));
            QCOMPARE(answer->value(QStringLiteral("id")).toInteger(), qint64(1 + i));
            QVERIFY(answer->value(QStringLiteral("answer"))
                        .toString()
                        .startsWith(QLatin1String("<?xml")));
        }
    }

    // Sixty logged-on clients that send requests for documents and never read the answers:
    // each is held back at its --max-output (8 MiB by default), and the broker's memory stays
    // within 64 connections x 8 MiB over what it needs when idle, plus a base of 64 MiB.
    void slowReadersStayWithinTheOutputBound()
    {
        constexpr int readers = 60;
        constexpr double outputMiB = 8;
        DevBroker broker(plainForMemory());
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        {
            // A document of 256 KiB, so that a few requests fill a reader's bound.
            WireClient writer(portOf(broker));
            QVERIFY(writer.logon(broker.user(), broker.password()));
            const QString document = QStringLiteral("<?xml version=\"1.0\"?><Config>") +
                                     QString(256 * 1024, QLatin1Char('x')) +
                                     QStringLiteral("</Config>");
            QCOMPARE(writer.answer(writeFinanceConfig + escapeForScript(document) + QStringLiteral("\")")),
                     QStringLiteral("1"));
        }
        const double idle = residentMiB(broker);
        // Answers enough to fill the broker's bound and the kernel's buffers several times over.
        QByteArray burst;
        for (qint64 id = 2; id < 202; ++id)
            burst += requestLine(id, QStringLiteral("runStatement"), readFinanceConfig);
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < readers; ++i) {
            clients.push_back(std::make_unique<WireClient>(portOf(broker)));
            QVERIFY(clients.back()->logon(broker.user(), broker.password()));
            clients.back()->socket().setReadBufferSize(64 * 1024); // reads no further
            clients.back()->socket().write(burst);
        }
        // The broker answers until it holds every reader back: then its memory stops growing.
        // On a busy machine it may take a while to begin, so the growth counts as stopped only
        // once it is well under way.
        const double grown =
            steadyResidentMiB(
                broker, [&](double resident) { return resident - idle < readers * outputMiB / 2; },
                60'000) -
            idle;
        const QString figures = QStringLiteral("%1 MiB idle, grown by %2 MiB with %3 slow readers")
                                    .arg(idle)
                                    .arg(grown)
                                    .arg(readers);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(grown < 64 * outputMiB + slowReaderBaseMiB, qPrintable(figures));
        // The readers were held at their bound, not before it: the figure measured something.
        QVERIFY2(grown > readers * outputMiB / 2, qPrintable(figures));
        verifyServedPromptly(broker);
    }

    // Logged-on clients that send a request a few bytes at a time cannot hold every connection:
    // a line that falls behind --min-line-rate (after its first 5 s) is refused and its
    // connection closed, while a line that keeps the rate is served however long it takes.
    void tricklingSenders()
    {
        DevBroker broker(plain({QStringLiteral("--max-connections"), QStringLiteral("3"),
                                QStringLiteral("--min-line-rate"), QStringLiteral("200")}));
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<WireClient>(portOf(broker), 15'000));
            QVERIFY(clients.back()->logon(broker.user(), broker.password()));
        }
        WireClient& steady = *clients[0];
        const QByteArray line = requestLine(
            2, QStringLiteral("runStatement"), QStringLiteral("\\CRVNowhere\\") + QString(3000, QLatin1Char('q')));
        // Every 50 ms the steady client sends 20 bytes (400 a second), the others one (20).
        QElapsedTimer timer;
        timer.start();
        qsizetype steadySent = 0;
        std::vector<qsizetype> slowSent(clients.size(), 0);
        std::vector<qint64> droppedAt(clients.size(), -1);
        bool refusedWhileHeld = false;
        while (timer.elapsed() < 15'000 && (steadySent < line.size() || droppedAt[1] < 0 || droppedAt[2] < 0)) {
            if (steadySent < line.size()) {
                QVERIFY(steady.sendRaw(line.mid(steadySent, 20)));
                steadySent += 20;
            }
            for (std::size_t i = 1; i < clients.size(); ++i) {
                if (droppedAt[i] >= 0)
                    continue;
                QTcpSocket& socket = clients[i]->socket();
                socket.waitForReadyRead(0);
                if (socket.state() != QAbstractSocket::ConnectedState ||
                    !clients[i]->sendRaw(line.mid(slowSent[i]++, 1)))
                    droppedAt[i] = timer.elapsed();
            }
            if (timer.elapsed() > 1000 && timer.elapsed() < 1100) {
                // While they hold the cap, nobody else gets in.
                const RawExchange exchange = sendAndReadToEnd(portOf(broker), {}, 2000);
                refusedWhileHeld = exchange.received.contains("at most 3");
            }
            QTest::qWait(50);
        }
        QVERIFY(refusedWhileHeld);
        for (std::size_t i = 1; i < clients.size(); ++i) {
            QVERIFY2(droppedAt[i] >= 4000 && droppedAt[i] < 9000,
                     qPrintable(QStringLiteral("dropped after %1 ms").arg(droppedAt[i])));
            const auto notice = clients[i]->response();
            QVERIFY(notice);
            QCOMPARE(notice->value(QStringLiteral("code")).toInteger(), badRequest);
            QVERIFY2(notice->value(QStringLiteral("description")).toString().contains(QLatin1String("too slowly")),
                     qPrintable(notice->value(QStringLiteral("description")).toString()));
            QVERIFY(!notice->contains(QStringLiteral("id")));
        }
        QCOMPARE(steadySent >= line.size(), true);
        const auto answer = steady.response();
        QVERIFY(answer);
        QCOMPARE(answer->value(QStringLiteral("id")).toInteger(), qint64(2));
        QCOMPARE(answer->value(QStringLiteral("answer")).toString(), QStringLiteral("0"));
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

    // When every connection has logged on, one more is refused with an error line that answers
    // no request (so it has no id), and the connection then ends cleanly: even when the client
    // has sent its logon before reading, the line is not lost to a reset.
    void capOfLoggedOnConnections_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain TCP") << false;
        QTest::newRow("TLS") << true;
    }
    void capOfLoggedOnConnections()
    {
        QFETCH(bool, tls);
        DevBrokerOptions options = plain({QStringLiteral("--max-connections"), QStringLiteral("3")});
        if (tls)
            options.certificates = QStringLiteral("trusted");
        const QString ca = tls ? testCertificate(QStringLiteral("trusted/ca.pem")) : QString();
        DevBroker broker(options);
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<WireClient>(portOf(broker), 5000, ca));
            QVERIFY(clients.back()->logon(broker.user(), broker.password()));
        }
        QByteArray logon = requestLine(1, QStringLiteral("logon"));
        logon += QByteArray(16 * 1024, ' '); // more the broker will not read
        QByteArray refusal;
        if (tls) {
            WireClient fourth(portOf(broker), 5000, ca);
            QVERIFY2(fourth.connected(), qPrintable(fourth.socket().errorString()));
            QVERIFY(fourth.sendRaw(logon));
            const auto answer = fourth.response();
            QVERIFY(answer);
            refusal = QJsonDocument(*answer).toJson(QJsonDocument::Compact);
            QVERIFY(fourth.closedByServer());
        } else {
            const RawExchange exchange = sendAndReadToEnd(portOf(broker), logon, 5000);
            QVERIFY2(exchange.ended, "the broker did not end the refused connection");
            QVERIFY2(!exchange.reset, "the refused connection ended with a reset");
            refusal = exchange.received.trimmed();
        }
        const QJsonObject answer = QJsonDocument::fromJson(refusal).object();
        QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(false));
        QCOMPARE(answer.value(QStringLiteral("code")).toInteger(), stateFailure);
        QVERIFY2(answer.value(QStringLiteral("description")).toString().contains(QLatin1String("at most 3")),
                 refusal.constData());
        QVERIFY(!answer.contains(QStringLiteral("id")));
        // Once one goes, there is room again (as soon as the broker has seen it go).
        clients.pop_back();
        QElapsedTimer timer;
        timer.start();
        bool served = false;
        while (!served && timer.elapsed() < 5000) {
            WireClient again(portOf(broker), 5000, ca);
            served = again.logon(broker.user(), broker.password());
            if (!served)
                QTest::qWait(50);
        }
        QVERIFY(served);
    }

    // Time-outs: a connection that does not log on, and a request line left unfinished.
    void idleTimeouts_data()
    {
        QTest::addColumn<bool>("brokerTls");
        QTest::addColumn<bool>("clientTls"); // else the client sends its bytes as they are
        QTest::addColumn<bool>("loggedOn");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("answered");
        for (const bool tls : {false, true}) {
            const char* transport = tls ? "TLS" : "plain TCP";
            QTest::addRow("%s, never logs on", transport)
                << tls << tls << false << QByteArray() << false;
            QTest::addRow("%s, unfinished line before logon", transport)
                << tls << tls << false << QByteArray("{\"id\":1,\"op\":\"lo") << true;
            QTest::addRow("%s, unfinished line after logon", transport)
                << tls << tls << true << QByteArray("{\"id\":2,\"op\":\"run") << true;
        }
        // The logon time includes the handshake.
        QTest::newRow("TLS handshake never begun")
            << true << false << false << QByteArray() << false;
        QTest::newRow("TLS handshake left unfinished")
            << true << false << false << QByteArray("\x16\x03\x01\x01\x00\x01\x00", 7) << false;
    }
    void idleTimeouts()
    {
        QFETCH(bool, brokerTls);
        QFETCH(bool, clientTls);
        QFETCH(bool, loggedOn);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, answered);
        DevBrokerOptions options = plain({QStringLiteral("--logon-timeout"), QStringLiteral("1"),
                                          QStringLiteral("--line-timeout"), QStringLiteral("0.5")});
        if (brokerTls)
            options.certificates = QStringLiteral("trusted");
        const QString ca =
            brokerTls ? testCertificate(QStringLiteral("trusted/ca.pem")) : QString();
        DevBroker broker(options);
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        WireClient client(portOf(broker), 4000, clientTls ? ca : QString());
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
        verifyServedPromptly(broker, ca);
    }

    // A line of 64 MiB + 1 byte arriving in pieces, its LF in the last one, is refused.
    void overlongLineInPieces()
    {
        DevBroker broker(plain());
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        const QByteArray head("{\"id\":2,\"op\":\"runStatement\",\"statement\":\"");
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
        QByteArray requests = requestLine(client, QStringLiteral("runStatement"), resaxStart);
        requests += requestLine(client, QStringLiteral("runStatement"), readFinanceConfig);
        QVERIFY(client.sendRaw(requests));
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
                burst += requestLine(client, QStringLiteral("runStatement"), statement);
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
