// The broker channel over TLS against the dev broker: a trusted certificate works; every other
// certificate, and a peer that speaks the other transport, is refused with a message that says
// what is wrong, before the logon (and its password) is sent.
#include "broker/Catalogue.h"
#include "broker/ConnectionReport.h"
#include "broker/Runner.h"
#include "broker/TlsCache.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace kestro;
using namespace kestro::broker;

Q_DECLARE_METATYPE(kestro::broker::BrokerFailure)

namespace {
// The failure of a logon with the broker's own credentials, nullopt when it succeeded.
std::optional<BrokerError> logonFailure(const test::DevBroker& broker, const QString& host)
{
    BrokerClient client;
    client.setServer(host + QLatin1Char(':') + broker.port());
    try {
        client.logon(broker.user(), broker.password(), QString());
    } catch (const BrokerError& error) {
        return error;
    }
    return std::nullopt;
}

// The broker's --verbose log names every request it read.
bool brokerReadARequest(test::DevBroker& broker)
{
    return broker.errorOutput().contains(QRegularExpression(QStringLiteral("\\] op ")));
}

const QStringList verbose{QStringLiteral("--verbose")};
} // namespace

class BrokerTlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        settings().brokerTls = true;
        settings().brokerCaFile = test::testCertificate(QStringLiteral("trusted/ca.pem"));
    }

    void trustedCertificateWorks_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("IP address") << "127.0.0.1";
        QTest::newRow("host name") << "localhost";
    }
    void trustedCertificateWorks()
    {
        QFETCH(QString, host);
        test::DevBroker broker(test::DevBrokerOptions{QStringLiteral("trusted"), verbose});
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        BrokerClient client;
        client.setServer(host + QLatin1Char(':') + broker.port());
        BrokerConnection connection = client.logon(broker.user(), broker.password(), QString());
        connection.getDirectory();
        const QString statement = startProcessPath(QStringLiteral("MaintainReceipts"));
        QCOMPARE(connection.runStatement(statement), QStringLiteral("1"));
        QCOMPARE(broker.statements(), QStringList{statement});
        // The log the refusals below are checked against does name the requests read.
        QVERIFY2(brokerReadARequest(broker), qPrintable(broker.errorOutput()));
    }

    // Only the subject alternative names count: a certificate whose common name is the address
    // but which has no alternative names is refused, signed by the trusted authority or not.
    void commonNameAloneIsRefused()
    {
        // A set of the test certificates' folder, as the dev broker fixture names them.
        QTemporaryDir dir(test::testCertificate(QStringLiteral("cn-only-XXXXXX")));
        QVERIFY(dir.isValid());
        const QString set = dir.path();
        const QString ca = test::testCertificate(QStringLiteral("trusted/ca"));
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        const auto run = [&](const QStringList& arguments) {
            openssl.start(QStringLiteral("openssl"), arguments);
            return openssl.waitForFinished(30'000) && openssl.exitCode() == 0;
        };
        QVERIFY2(run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                      "-nodes", "-keyout", set + "/broker.key", "-out", set + "/broker.csr",
                      "-subj", "/CN=127.0.0.1"}),
                 openssl.readAll().constData());
        QVERIFY2(run({"x509", "-req", "-in", set + "/broker.csr", "-CA", ca + ".pem", "-CAkey",
                      ca + ".key", "-CAcreateserial", "-CAserial", set + "/ca.srl", "-days", "2",
                      "-out", set + "/broker.pem"}),
                 openssl.readAll().constData());
        test::DevBroker broker(test::DevBrokerOptions{QFileInfo(set).fileName(), verbose});
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        const auto failure = logonFailure(broker, broker.host());
        QVERIFY2(failure, "a certificate without alternative names was taken");
        QCOMPARE(failure->kind(), BrokerFailure::TlsHostName);
        QVERIFY2(failure->description().contains(QLatin1String("its common name 127.0.0.1 does not count")),
                 qPrintable(failure->description()));
        QVERIFY2(!brokerReadARequest(broker), qPrintable(broker.errorOutput()));
    }

    // A session kept from the last connection is offered again, and the certificate it carries
    // is checked as on a full handshake: offered to another address, it fails on the name.
    void resumedSessionIsVerifiedLikeAFullOne()
    {
        // openssl's own server keeps one context, so it resumes what it issued; it answers each
        // line reversed, which the console refuses as malformed after a good handshake.
        const QString certificates = test::testCertificate(QStringLiteral("trusted"));
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.setProgram(QStringLiteral("openssl"));
        server.setArguments({"s_server", "-accept", "0", "-rev", "-cert",
                             certificates + "/broker.pem", "-key", certificates + "/broker.key"});
        server.start();
        QVERIFY(server.waitForStarted(10'000));
        QByteArray output;
        QRegularExpressionMatch listening;
        for (QElapsedTimer started; !started.isValid() || started.elapsed() < 10'000;) {
            if (!started.isValid())
                started.start();
            server.waitForReadyRead(200);
            output += server.readAll();
            listening = QRegularExpression(QStringLiteral("ACCEPT \\S*:(\\d+)"))
                            .match(QString::fromUtf8(output));
            if (listening.hasMatch() || server.state() != QProcess::Running)
                break;
        }
        QVERIFY2(listening.hasMatch(), output.constData());
        const QString port = listening.captured(1);
        const auto stop = qScopeGuard([&] {
            server.kill();
            server.waitForFinished(5000);
        });
        const InstallationSettings saved = settings();
        const auto restore = qScopeGuard([&] { settings() = saved; });
        settings().brokerTimeoutMs = 3000;
        settings().brokerTls = true;
        settings().brokerCaFile = test::testCertificate(QStringLiteral("trusted/ca.pem"));
        forgetTlsSessions();
        const auto logon = [&](const QString& host) -> std::optional<BrokerError> {
            BrokerClient client;
            client.setServer(host + QLatin1Char(':') + port);
            try {
                client.logon(QStringLiteral("u"), QStringLiteral("p"), QString());
            } catch (const BrokerError& error) {
                return error;
            }
            return std::nullopt;
        };
        const QString first = QStringLiteral("127.0.0.1:") + port;
        std::optional<BrokerError> failure = logon(QStringLiteral("127.0.0.1"));
        QVERIFY(failure);
        QVERIFY2(failure->kind() == BrokerFailure::Protocol, qPrintable(failure->description()));
        const QByteArray session = rememberedTlsSession(first);
        QVERIFY2(!session.isEmpty(), "no session was kept");
        QCOMPARE(lastConnection().state, ConnectionReport::State::Failed); // after the handshake

        // The server prints a summary of every handshake; only a full one lists the signature
        // algorithms, since a resumed one signs nothing.
        const auto resumed = [&] {
            server.waitForReadyRead(300);
            output += server.readAll();
            return output.count("CONNECTION ESTABLISHED") - output.count("Signature Algorithms");
        };
        QCOMPARE(resumed(), 0);

        // The same address again: the kept session is offered and taken.
        failure = logon(QStringLiteral("127.0.0.1"));
        QVERIFY(failure);
        QVERIFY2(failure->kind() == BrokerFailure::Protocol, qPrintable(failure->description()));
        QVERIFY2(resumed() == 1, output.constData());

        // The session handed to an address its certificate does not name: refused on the name.
        // A session is taken once: the newest one, which the server has not seen back yet.
        const QByteArray latest = rememberedTlsSession(first);
        QVERIFY(!latest.isEmpty() && latest != session);
        rememberTlsSession(QStringLiteral("127.0.0.2:") + port, latest);
        failure = logon(QStringLiteral("127.0.0.2"));
        QVERIFY2(failure, "a resumed session to another host was taken");
        QCOMPARE(failure->kind(), BrokerFailure::TlsHostName);
        QVERIFY2(failure->description().contains(QLatin1String("not for 127.0.0.2")),
                 qPrintable(failure->description()));
        resumed();
        QCOMPARE(output.count("CONNECTION ESTABLISHED"), 2); // the third never got through
        // What the refused connection had is not kept for it.
        QVERIFY(rememberedTlsSession(QStringLiteral("127.0.0.2:") + port) == latest);
    }

    void certificateIsRefused_data()
    {
        QTest::addColumn<QString>("certificates");
        QTest::addColumn<QString>("caFile"); // empty: the system's trust store
        QTest::addColumn<BrokerFailure>("kind");
        QTest::addColumn<QString>("says");
        const QString trustedCa = test::testCertificate(QStringLiteral("trusted/ca.pem"));
        QTest::newRow("untrusted authority")
            << "untrusted" << trustedCa << BrokerFailure::TlsUntrusted
            << "the server's certificate is not trusted";
        QTest::newRow("test CA not in the system store")
            << "trusted" << QString() << BrokerFailure::TlsUntrusted
            << "the server's certificate is not trusted";
        QTest::newRow("wrong host name")
            << "wronghost" << trustedCa << BrokerFailure::TlsHostName
            << "the server's certificate is for broker.example, not for 127.0.0.1";
        QTest::newRow("expired") << "expired" << trustedCa << BrokerFailure::TlsExpired
                                 << "the server's certificate expired on 2020-12-31";
    }
    void certificateIsRefused()
    {
        QFETCH(QString, certificates);
        QFETCH(QString, caFile);
        QFETCH(BrokerFailure, kind);
        QFETCH(QString, says);
        test::DevBroker broker(test::DevBrokerOptions{certificates, verbose});
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        settings().brokerCaFile = caFile;
        const auto failure = logonFailure(broker, broker.host());
        QVERIFY2(failure, "the logon went through");
        QCOMPARE(failure->kind(), kind);
        QVERIFY2(failure->description().startsWith(
                     QStringLiteral("Broker server %1: %2").arg(broker.address(), says)),
                 qPrintable(failure->description()));
        QVERIFY(!failure->isRefusedLogin());
        QVERIFY2(!brokerReadARequest(broker), qPrintable(broker.errorOutput()));
    }

    // The window is handed the description to tell, and nothing reaches the broker.
    void listTaskTellsTheOperator()
    {
        test::DevBroker broker(test::DevBrokerOptions{QStringLiteral("expired"), verbose});
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        broker.applyToState();
        test::ScriptedPrompter prompts;
        QString folder;
        const QString start = listTaskStatements(2, folder);
        const BrokerOutcome outcome = postListTask(QStringLiteral("x"), broker.address(),
                                                   broker.user(), broker.password(), start, folder);
        QCOMPARE(outcome.kind, BrokerOutcome::Kind::Failed);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY2(outcome.detail.contains(QLatin1String("certificate expired")),
                 qPrintable(outcome.detail));
        QVERIFY(broker.statements().isEmpty());
        QVERIFY(!brokerReadARequest(broker));
    }

    void otherTransportIsRefused_data()
    {
        QTest::addColumn<bool>("brokerTls");
        QTest::addColumn<BrokerFailure>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("plain broker, TLS client")
            << false << BrokerFailure::PlainPeer
            << "the server answered the TLS handshake in plain text";
        QTest::newRow("TLS broker, plain client")
            << true << BrokerFailure::Closed << "a server that requires TLS does so: BrokerTls is off";
    }
    void otherTransportIsRefused()
    {
        QFETCH(bool, brokerTls);
        QFETCH(BrokerFailure, kind);
        QFETCH(QString, says);
        test::DevBroker broker(
            test::DevBrokerOptions{brokerTls ? QStringLiteral("trusted") : QString(), verbose});
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        settings().brokerTls = !brokerTls;
        const auto failure = logonFailure(broker, broker.host());
        QVERIFY2(failure, "the logon went through");
        QVERIFY2(failure->description().contains(says), qPrintable(failure->description()));
        QCOMPARE(failure->kind(), kind);
        QVERIFY(!brokerReadARequest(broker));
    }

    void unusableCaFileIsNamed_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << "/nonexistent/ca.pem" << "cannot be read";
        QTest::newRow("not PEM") << QStringLiteral(KESTRO_SOURCE_DIR "/README.md")
                                 << "holds no PEM certificate";
    }
    void unusableCaFileIsNamed()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, says);
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        settings().brokerCaFile = caFile;
        const auto failure = logonFailure(broker, broker.host());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), BrokerFailure::Settings);
        QVERIFY2(failure->description().contains(caFile) && failure->description().contains(says),
                 qPrintable(failure->description()));
    }
};

KESTRO_TEST_MAIN(BrokerTlsTest)
#include "tst_brokertls.moc"
