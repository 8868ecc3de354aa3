#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestro::test {

// How a DevBroker serves: over TLS with one of the test certificate sets made by the build
// (tests/support/make-test-certs.sh: "trusted", "untrusted", "wronghost", "expired"), or plain
// TCP when certificates is empty; arguments are further options of the broker; environment
// holds NAME=VALUE entries set in the broker's environment (over the inherited ones).
struct DevBrokerOptions {
    QString certificates = QStringLiteral("trusted");
    QStringList arguments;
    QStringList environment = {};
};

// A file of the test certificates, e.g. "trusted/ca.pem".
QString testCertificate(const QString& name);

// A real kestro-devbroker process on a free loopback port with a fresh state folder, stopped
// when the fixture goes away. The broker prints "listening on HOST:PORT" once it accepts.
// The console's broker settings follow the fixture: TLS on (trusting the test CA) when the
// broker serves TLS, off when it serves plain TCP.
class DevBroker {
public:
    // Starts at once; QFAIL-style failures are reported through isRunning()/errorText().
    explicit DevBroker(const QString& stateDir = {}, DevBrokerOptions options = {});
    explicit DevBroker(DevBrokerOptions options) : DevBroker(QString(), std::move(options)) {}
    ~DevBroker();
    DevBroker(const DevBroker&) = delete;
    DevBroker& operator=(const DevBroker&) = delete;

    bool isRunning() const { return m_port != 0; }
    QString errorText() const { return m_error; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString port() const { return QString::number(m_port); }
    QString address() const { return host() + QLatin1Char(':') + port(); }
    QString stateDir() const { return m_stateDir; }
    QString user() const { return m_user; }         // from DIR/logon
    QString password() const { return m_password; }

    // Stops the process and starts it again on the same state folder (a new port).
    bool restart();
    void stop();
    // What the broker wrote to stderr so far (its --verbose log).
    QString errorOutput();
    // The broker process, e.g. to kill it.
    QProcess& process() { return m_process; }
    // Every statement the broker received so far, in order (from STATE/statements.log).
    QStringList statements() const;
    // Fills the application state's four broker values with this broker's address and logon.
    void applyToState() const;

private:
    bool start();

    QTemporaryDir m_tempDir;
    QString m_stateDir;
    DevBrokerOptions m_options;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    QString m_error;
    QByteArray m_stderr;
};

} // namespace kestro::test
