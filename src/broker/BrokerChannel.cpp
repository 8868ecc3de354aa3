#include "broker/BrokerChannel.h"

#include "broker/BrokerAnswer.h"
#include "broker/ConnectionReport.h"
#include "broker/TlsCache.h"
#include "base/Settings.h"
#include "base/Wait.h"

#include <openssl/x509v3.h>

#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

namespace kestro::broker {

namespace {
constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;
constexpr qint64 quietWaitMs = 150; // how long a wait blocks before the thread's events run

// The first bytes of a TLS record (handshake 0x16 or alert 0x15, major version 3): what a TLS
// server sends to a peer that spoke plain text to it.
bool looksLikeTls(const QByteArray& bytes)
{
    return bytes.size() >= 2 && (bytes[0] == '\x15' || bytes[0] == '\x16') && bytes[1] == '\x03';
}

// OpenSSL's reasons for a first record from the server that is not TLS at all.
bool plainAnswerToHandshake(const QString& reason)
{
    for (const char* text : {"wrong version number", "packet length too long", "unknown protocol",
                             "record layer failure", "http request"})
        if (reason.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}

QString certificateNames(const QSslCertificate& certificate)
{
    const QStringList names = certificate.subjectAlternativeNames().values();
    if (!names.isEmpty())
        return names.join(QStringLiteral(", "));
    const QStringList common = certificate.subjectInfo(QSslCertificate::CommonName);
    return common.isEmpty()
               ? QStringLiteral("no host name")
               : QStringLiteral("no host name (its common name %1 does not count: only the subject "
                                "alternative names do)")
                     .arg(common.join(QStringLiteral(", ")));
}

// Whether the certificate names the host in its subject alternative names: an IP address among
// its IP addresses, a host name among its DNS names. The common name never counts (Qt's own
// check would take it), so OpenSSL's matcher is asked with the subject turned off.
bool x509NamesHost(X509* x509, const QString& host)
{
    if (QHostAddress address; address.setAddress(host))
        return X509_check_ip_asc(x509, address.toString().toLatin1().constData(), 0) == 1;
    const QByteArray name = QUrl::toAce(host);
    return X509_check_host(x509, name.constData(), static_cast<size_t>(name.size()),
                           X509_CHECK_FLAG_NEVER_CHECK_SUBJECT |
                               X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                           nullptr) == 1;
}

bool certificateNamesHost(const QSslCertificate& certificate, const QString& host)
{
    // Under the OpenSSL backend the certificate's handle is its X509, already decoded: decoding
    // it again from DER costs well over half of what a resumed handshake does.
    static const bool openSslHandles =
        QSslSocket::activeBackend() == QLatin1String("openssl");
    if (openSslHandles) {
        if (auto* x509 = static_cast<X509*>(certificate.handle()))
            return x509NamesHost(x509, host);
    }
    const QByteArray der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &bytes, der.size());
    if (!x509)
        return false;
    const bool matched = x509NamesHost(x509, host);
    X509_free(x509);
    return matched;
}

QString tlsVersionText(QSsl::SslProtocol protocol)
{
    switch (protocol) {
    case QSsl::TlsV1_2: return QStringLiteral("TLS 1.2");
    case QSsl::TlsV1_3: return QStringLiteral("TLS 1.3");
    default: return QStringLiteral("TLS");
    }
}
} // namespace

ChannelSettings ChannelSettings::fromInstallation()
{
    const InstallationSettings& installation = settings();
    if (!installation.brokerSettingsError.isEmpty())
        throw BrokerError(installation.brokerSettingsError, transportFailureCode,
                          BrokerFailure::Settings);
    return ChannelSettings{installation.brokerTimeoutMs, installation.brokerTls,
                           installation.brokerCaFile, installation.brokerConnectMs};
}

BrokerChannel::BrokerChannel(const QString& address, const ChannelSettings& settings)
    : m_address(address), m_settings(settings)
{
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon >= 0 ? address.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon >= 0 ? address.left(colon) : address;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || !portOk || port == 0 || port > 65535)
        fail(BrokerFailure::Address, QStringLiteral("the address is not of the form server:port"));
    m_host = host;

    // Every change of the socket ends the current pause; the waits then look at what changed.
    const auto wake = [] {
        if (OperatorWait* wait = OperatorWait::current())
            wait->wake();
    };
    QObject::connect(&m_socket, &QAbstractSocket::stateChanged, &m_socket, wake);
    QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, wake);
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket, wake);
    QObject::connect(&m_socket, &QSslSocket::encrypted, &m_socket, wake);
    QObject::connect(&m_socket, &QSslSocket::newSessionTicketReceived, &m_socket,
                     [this] { keepSession(); });

    OperatorWait wait(waitText());
    const QDeadlineTimer deadline(m_settings.connectMs);
    if (m_settings.tls)
        connectEncrypted(host, static_cast<quint16>(port), wait, deadline);
    else
        connectPlain(host, static_cast<quint16>(port), wait, deadline);
}

BrokerChannel::~BrokerChannel()
{
    keepSession();
    QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
    m_socket.abort();
}

QString BrokerChannel::waitText() const
{
    return QStringLiteral("the broker at %1").arg(m_address);
}

bool BrokerChannel::waitUntil(OperatorWait& wait, const std::function<bool()>& done,
                              const QDeadlineTimer& deadline,
                              const std::function<void(int)>& blockingStep)
{
    // For a blink the socket is waited for plainly, as a quick answer needs no painting: no
    // event runs, so nothing else can start in the middle of the handler that asked. Only a
    // longer wait lets the thread's events run, with the progress window and its Cancel.
    if (blockingStep) {
        while (!done() && !deadline.hasExpired() && wait.elapsedMs() < quietWaitMs) {
            const qint64 slice = qMin<qint64>(quietWaitMs - wait.elapsedMs(),
                                              deadline.remainingTime());
            blockingStep(static_cast<int>(qMax<qint64>(1, slice)));
        }
    }
    try {
        return wait.until(done, deadline);
    } catch (const Cancelled&) {
        failCancelled();
    }
}

void BrokerChannel::waitForTcpConnection(const QString& host, OperatorWait& wait,
                                         const QDeadlineTimer& deadline)
{
    // A literal address is connected to at once, so the connection is waited for plainly like
    // the answers; a host name is looked up first, which only the thread's events can wait for
    // without blocking the operator's Cancel.
    const bool lookingUp = m_socket.state() == QAbstractSocket::HostLookupState;
    const bool settled = waitUntil(
        wait, [this] { return m_socket.state() == QAbstractSocket::ConnectedState ||
                              m_socket.state() == QAbstractSocket::UnconnectedState; },
        deadline,
        lookingUp ? std::function<void(int)>{}
                  : [this](int ms) { m_socket.waitForConnected(ms); });
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        if (!settled)
            failTimedOut(QStringLiteral("no answer from the broker at %1").arg(m_address),
                         m_settings.connectMs, "BrokerConnectSeconds");
        failConnecting(host);
    }
}

void BrokerChannel::connectPlain(const QString& host, quint16 port, OperatorWait& wait,
                                 const QDeadlineTimer& deadline)
{
    m_socket.connectToHost(host, port);
    waitForTcpConnection(host, wait, deadline);
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    ConnectionReport report;
    report.state = ConnectionReport::State::Plain;
    report.address = m_address;
    recordConnection(report);
}

void BrokerChannel::connectEncrypted(const QString& host, quint16 port, OperatorWait& wait,
                                     const QDeadlineTimer& deadline)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_settings.caFile.isEmpty()) {
        const auto authorities = trustedAuthorities(m_settings.caFile);
        if (!authorities)
            fail(BrokerFailure::Settings,
                 QFileInfo(m_settings.caFile).isReadable()
                     ? QStringLiteral("the CA file %1 (BrokerCaFile) holds no PEM certificate")
                           .arg(m_settings.caFile)
                     : QStringLiteral("the CA file %1 (BrokerCaFile) cannot be read")
                           .arg(m_settings.caFile));
        // Only the file's authorities: setting them also turns off Qt's loading of the system's
        // roots on demand during the handshake.
        tls.setCaCertificates(*authorities);
    }
    // The session of the last connection to this broker is offered again; the certificate it
    // was verified with is checked again below all the same.
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (const QByteArray session = rememberedTlsSession(m_address); !session.isEmpty())
        tls.setSessionTicket(session);
    m_socket.setSslConfiguration(tls);
    // The host name the certificate must carry is the one connected to.
    m_socket.connectToHostEncrypted(host, port);
    waitForTcpConnection(host, wait, deadline);
    // The logon follows the handshake at once: Nagle would hold it for the handshake's ACK.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const bool settled = waitUntil(
        wait, [this] { return m_socket.isEncrypted() ||
                              m_socket.state() != QAbstractSocket::ConnectedState; },
        deadline, [this](int ms) { m_socket.waitForEncrypted(ms); });
    if (!m_socket.isEncrypted()) {
        if (!settled)
            failTimedOut(
                QStringLiteral("no answer from the broker at %1 to the TLS handshake (does the "
                               "server serve plain TCP?)")
                    .arg(m_address),
                m_settings.connectMs, "BrokerConnectSeconds");
        failHandshake();
    }
    checkPeerNames();
    m_verified = true;
    // The handshake's last flight goes out now rather than with the logon.
    m_socket.flush();
    const QSslCertificate peer = m_socket.peerCertificate();
    ConnectionReport report;
    report.state = ConnectionReport::State::Tls;
    report.address = m_address;
    report.tlsVersion = tlsVersionText(m_socket.sessionProtocol());
    report.peer = certificateNames(peer);
    report.issuer = peer.issuerDisplayName();
    recordConnection(report);
}

void BrokerChannel::recordFailure(BrokerFailure kind, const QString& description) const
{
    ConnectionReport report;
    report.state = ConnectionReport::State::Failed;
    report.address = m_address;
    report.failure = kind;
    report.description = description;
    recordConnection(report);
}

void BrokerChannel::checkPeerNames()
{
    const QSslCertificate peer = m_socket.peerCertificate();
    if (!peer.isNull() && certificateNamesHost(peer, m_host))
        return;
    fail(BrokerFailure::TlsHostName, QStringLiteral("the server's certificate is for %1, not for %2")
                                         .arg(certificateNames(peer), m_host));
}

void BrokerChannel::keepSession()
{
    if (m_verified && m_socket.isEncrypted())
        rememberTlsSession(m_address, m_socket.sslConfiguration().sessionTicket());
}

void BrokerChannel::fail(BrokerFailure kind, const QString& cause)
{
    QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
    m_socket.abort();
    const BrokerError error(QStringLiteral("Broker server %1: %2").arg(m_address, cause),
                            transportFailureCode, kind);
    recordFailure(kind, error.description());
    throw error;
}

void BrokerChannel::failCancelled()
{
    QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
    m_socket.abort();
    throw BrokerError(cancelledText, cancelledCode, BrokerFailure::Cancelled);
}

void BrokerChannel::failTimedOut(const QString& what, int limitMs, const char* setting)
{
    // The connect limit is named: it is the less known of the two.
    fail(BrokerFailure::TimedOut,
         QStringLiteral("%1 within %2 seconds%3")
             .arg(what, QString::number(limitMs / 1000.0),
                  setting ? QStringLiteral(" (%1)").arg(QLatin1String(setting)) : QString()));
}

void BrokerChannel::failConnecting(const QString& host)
{
    switch (m_socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(BrokerFailure::Refused,
             QStringLiteral("the connection was refused (no broker listens on that port)"));
    case QAbstractSocket::HostNotFoundError:
        fail(BrokerFailure::Unreachable, QStringLiteral("the host name %1 is not known").arg(host));
    case QAbstractSocket::NetworkError:
        fail(BrokerFailure::Unreachable,
             QStringLiteral("the host cannot be reached (%1)").arg(m_socket.errorString()));
    default:
        fail(BrokerFailure::Unreachable,
             QStringLiteral("no connection (%1)").arg(m_socket.errorString()));
    }
}

void BrokerChannel::failHandshake()
{
    // Certificate faults first, the most telling one of them: an untrusted certificate's dates
    // and names mean nothing.
    const QList<QSslError> errors = m_socket.sslHandshakeErrors();
    const QSslCertificate certificate =
        m_socket.peerCertificate().isNull() && !errors.isEmpty() ? errors.first().certificate()
                                                                 : m_socket.peerCertificate();
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
        case QSslError::HostNameMismatch:
            continue;
        default:
            fail(BrokerFailure::TlsUntrusted,
                 QStringLiteral("the server's certificate is not trusted (%1)%2")
                     .arg(error.errorString(),
                          m_settings.caFile.isEmpty()
                              ? QStringLiteral("; BrokerCaFile names the authority to trust")
                              : QStringLiteral("; it is not signed by the authority in %1")
                                    .arg(m_settings.caFile)));
        }
    }
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::CertificateExpired)
            fail(BrokerFailure::TlsExpired,
                 QStringLiteral("the server's certificate expired on %1")
                     .arg(error.certificate().expiryDate().toString(Qt::ISODate)));
        if (error.error() == QSslError::CertificateNotYetValid)
            fail(BrokerFailure::TlsExpired,
                 QStringLiteral("the server's certificate is not valid before %1")
                     .arg(error.certificate().effectiveDate().toString(Qt::ISODate)));
    }
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::HostNameMismatch)
            fail(BrokerFailure::TlsHostName,
                 QStringLiteral("the server's certificate is for %1, not for %2")
                     .arg(certificateNames(error.certificate().isNull() ? certificate
                                                                         : error.certificate()),
                          m_host));
    }
    switch (m_socket.error()) {
    case QAbstractSocket::RemoteHostClosedError:
        fail(BrokerFailure::TlsHandshake,
             QStringLiteral("the server closed the connection during the TLS handshake (does "
                            "it serve plain TCP?)"));
    default:
        break;
    }
    const QString reason = m_socket.errorString();
    if (plainAnswerToHandshake(reason))
        fail(BrokerFailure::PlainPeer,
             QStringLiteral("the server answered the TLS handshake in plain text: it serves plain "
                            "TCP, and this installation requires TLS (BrokerTls)"));
    fail(BrokerFailure::TlsHandshake, QStringLiteral("the TLS handshake failed (%1)").arg(reason));
}

void BrokerChannel::checkNothingUnasked()
{
    // Whatever came since the last answer was sent without a request; taking it as the next
    // answer would shift every answer after it.
    if (m_buffer.isEmpty() && m_socket.bytesAvailable() == 0 &&
        m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.waitForReadyRead(0);
    if (!m_buffer.isEmpty() || m_socket.bytesAvailable() > 0)
        fail(BrokerFailure::Protocol,
             QStringLiteral("the server sent a line the console did not ask for"));
}

QByteArray BrokerChannel::readLine(OperatorWait& wait, const QDeadlineTimer& deadline)
{
    for (;;) {
        if (!m_settings.tls && looksLikeTls(m_buffer))
            fail(BrokerFailure::TlsPeer,
                 QStringLiteral("the server answered in TLS, and BrokerTls=off in this "
                                "installation's settings turns TLS off"));
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            if (end > maxLineBytes)
                fail(BrokerFailure::Protocol,
                     QStringLiteral("the answer is longer than the protocol allows"));
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return line;
        }
        if (m_buffer.size() > maxLineBytes)
            fail(BrokerFailure::Protocol,
                 QStringLiteral("the answer is longer than the protocol allows"));
        if (m_socket.bytesAvailable() > 0) {
            m_buffer += m_socket.readAll();
            m_received = true;
            continue;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            fail(BrokerFailure::Closed,
                 !m_received && !m_settings.tls
                     ? QStringLiteral("the connection was closed before the answer came (a "
                                      "server that requires TLS does so: BrokerTls is off here)")
                     : QStringLiteral("the connection was closed before the answer came"));
        if (!waitUntil(wait, [this] { return m_socket.bytesAvailable() > 0 ||
                                         m_socket.state() != QAbstractSocket::ConnectedState; },
                       deadline, [this](int ms) { m_socket.waitForReadyRead(ms); }))
            failTimedOut(QStringLiteral("no answer"), m_settings.timeoutMs, nullptr);
    }
}

QJsonObject BrokerChannel::call(const QJsonObject& request)
{
    OperatorWait wait(waitText());
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    checkNothingUnasked();
    const qint64 id = m_nextId++;
    QJsonObject numbered = request;
    numbered.insert(QStringLiteral("id"), id);
    QByteArray line = QJsonDocument(numbered).toJson(QJsonDocument::Compact);
    line += '\n';
    // Sent at once; what the socket could not take goes out while the answer is awaited.
    if (m_socket.write(line) != line.size())
        fail(BrokerFailure::Closed,
             QStringLiteral("the request could not be sent (%1)").arg(m_socket.errorString()));
    m_socket.flush();
    const QByteArray answer = readLine(wait, deadline);
    if (!m_buffer.isEmpty())
        fail(BrokerFailure::Protocol,
             QStringLiteral("the server sent more than one answer line to one request"));
    try {
        return parseAnswer(answer, m_address, id);
    } catch (const BrokerError& error) {
        // An answer that breaks the protocol ends the connection: nothing after it can be
        // trusted to answer what it seems to.
        if (error.kind() == BrokerFailure::Protocol) {
            QObject::disconnect(&m_socket, nullptr, nullptr, nullptr);
            m_socket.abort();
            recordFailure(error.kind(), error.description());
        }
        throw;
    }
}

} // namespace kestro::broker
