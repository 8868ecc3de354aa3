/*
 * Runs the broker as a child process and connects tests to it. The constructor adjusts the
 * console's TLS settings and starts the process, which then announces its port on standard output;
 * the logon comes from a file in the state folder. Code under test sees none of this until
 * applyToState copies address and logon into the application state. Statements are read back from
 * a log in the same folder.
 */
#include "support/DevBroker.h"

#include "support/ServerProcess.h"

#include "base/ApplicationState.h"
#include "base/Settings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestro::test {

QString testCertificate(const QString& name)
{
    return QStringLiteral(KESTRO_TEST_CERTS_DIR "/") + name;
}

// m_tempDir is declared ahead of m_stateDir and therefore built first; swapping the two members
// would read the path of a folder not yet constructed.
DevBroker::DevBroker(const QString& stateDir, DevBrokerOptions options)
    : m_stateDir(stateDir.isEmpty() ? m_tempDir.path() : stateDir), m_options(std::move(options))
{
    // The destructor does not put these settings back, so the DevBroker built last decides them.
    // The CA is the trusted one whatever certificate set the broker serves, so the other sets are
    // judged against it too.
    settings().brokerTls = !m_options.certificates.isEmpty();
    settings().brokerCaFile = testCertificate(QStringLiteral("trusted/ca.pem"));
    start();
}

DevBroker::~DevBroker() { stop(); }

bool DevBroker::start()
{
    // Port 0 means not running, so every early return below leaves isRunning false.
    m_port = 0;
    m_process.setProgram(QStringLiteral(KESTRO_DEVBROKER_PATH));
    // Port 0 lets the system pick a free port, which is why the real one must be read from the
    // output.
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("--state"), m_stateDir};
    if (!m_options.certificates.isEmpty())
        arguments << QStringLiteral("--tls-cert")
                  << testCertificate(m_options.certificates + QStringLiteral("/broker.pem"))
                  << QStringLiteral("--tls-key")
                  << testCertificate(m_options.certificates + QStringLiteral("/broker.key"));
    m_process.setArguments(arguments + m_options.arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const QString& entry : std::as_const(m_options.environment))
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(m_process.program(), m_process.errorString());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on [^\\s:]+:(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(15'000);
    while (!deadline.hasExpired()) {
        // The wait also fails when the process exits, so a broker that dies at once does not use
        // up the 15 seconds. At least one millisecond is passed in case the deadline runs out
        // after the loop test.
        if (!m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        output += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            break;
        }
    }
    // Covers timeout and early exit alike. The error text carries both output channels, and the
    // process is killed so that it does not linger without a known port.
    if (m_port == 0) {
        m_error = QStringLiteral("the dev broker did not report its port: %1 %2")
                      .arg(QString::fromUtf8(output), QString::fromUtf8(m_process.readAllStandardError()));
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    QFile logon(m_stateDir + QStringLiteral("/logon"));
    if (logon.open(QIODevice::ReadOnly)) {
        const QString line = QString::fromUtf8(logon.readLine()).trimmed();
        // Split at the first colon, so a password may contain more of them: "u:a:b" gives user "u"
        // and password "a:b".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        m_user = line.left(colon);
        m_password = line.mid(colon + 1);
    }
    return true;
}

// The port is chosen anew, so applyToState has to be called again before the application can
// connect.
bool DevBroker::restart()
{
    stop();
    return start();
}

void DevBroker::stop()
{
    stopServerProcess(m_process);
    m_port = 0;
}

QStringList DevBroker::statements() const
{
    // Reads the file and not the process, so it also works after stop. A missing log gives an
    // empty list, and lines that are not JSON objects are skipped.
    QStringList list;
    QFile log(m_stateDir + QStringLiteral("/statements.log"));
    if (!log.open(QIODevice::ReadOnly))
        return list;
    while (!log.atEnd()) {
        const QJsonDocument line = QJsonDocument::fromJson(log.readLine());
        if (line.isObject())
            list.append(line.object().value(QStringLiteral("statement")).toString());
    }
    return list;
}

QString DevBroker::errorOutput()
{
    // Gives output still under way up to 100 ms to arrive. The text is accumulated, so repeated
    // calls return the earlier output too, also across a restart.
    m_process.waitForReadyRead(100);
    m_stderr += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderr);
}

void DevBroker::applyToState() const
{
    ApplicationState& state = appState();
    state.brokerServer = host();
    state.brokerPort = port();
    state.brokerUserId = m_user;
    state.brokerPassword = m_password;
}

} // namespace kestro::test
