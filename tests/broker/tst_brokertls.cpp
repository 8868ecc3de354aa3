// The broker channel over TLS against the dev broker: a trusted certificate works; every other
// certificate, and a peer that speaks the other transport, is refused with a message that says
// what is wrong, before the logon (and its password) is sent.
#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QRegularExpression>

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
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        BrokerClient client;
        client.setServer(host + QLatin1Char(':') + broker.port());
        BrokerConnection connection = client.logon(broker.user(), broker.password(), QString());
        connection.getDirectory();
        const QString statement = startProcessPath(QStringLiteral("MaintainReceipts"));
        QCOMPARE(connection.runStatement(statement), QStringLiteral("1"));
        QCOMPARE(broker.statements(), QStringList{statement});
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

    // The operator is told the description, and nothing reaches the broker.
    void listTaskTellsTheOperator()
    {
        test::DevBroker broker(test::DevBrokerOptions{QStringLiteral("expired"), verbose});
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        broker.applyToState();
        test::ScriptedPrompter prompts;
        QString folder;
        const QString start = listTaskStatements(2, folder);
        QVERIFY(!postListTask(QStringLiteral("x"), broker.address(), broker.user(),
                              broker.password(), start, folder));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].text.contains(QLatin1String("certificate expired")),
                 qPrintable(prompts.messages[0].text));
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
