#include "broker/BrokerChannel.h"

#include "broker/BrokerAnswer.h"
#include "base/Settings.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

namespace kestro::broker {

namespace {
constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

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
    QStringList names = certificate.subjectAlternativeNames().values();
    if (names.isEmpty())
        names = certificate.subjectInfo(QSslCertificate::CommonName);
    return names.isEmpty() ? QStringLiteral("no host name") : names.join(QStringLiteral(", "));
}
} // namespace

ChannelSettings ChannelSettings::fromInstallation()
{
    const InstallationSettings& installation = settings();
    if (!installation.brokerSettingsError.isEmpty())
        throw BrokerError(installation.brokerSettingsError, transportFailureCode,
                          BrokerFailure::Settings);
    return ChannelSettings{installation.brokerTimeoutMs, installation.brokerTls,
                           installation.brokerCaFile};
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

    const QDeadlineTimer deadline(m_settings.timeoutMs);
    if (!m_settings.tls) {
        m_socket.connectToHost(host, static_cast<quint16>(port));
        if (!m_socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            failConnecting(host);
        return;
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_settings.caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(
            m_settings.caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (authorities.isEmpty())
            fail(BrokerFailure::Settings,
                 QFileInfo(m_settings.caFile).isReadable()
                     ? QStringLiteral("the CA file %1 (BrokerCaFile) holds no PEM certificate")
                           .arg(m_settings.caFile)
                     : QStringLiteral("the CA file %1 (BrokerCaFile) cannot be read")
                           .arg(m_settings.caFile));
        tls.setCaCertificates(authorities);
    }
    m_socket.setSslConfiguration(tls);
    // The host name the certificate must carry is the one connected to.
    m_socket.connectToHostEncrypted(host, static_cast<quint16>(port));
    if (!m_socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        failConnecting(host);
    if (!m_socket.waitForEncrypted(static_cast<int>(deadline.remainingTime())))
        failHandshake();
}

BrokerChannel::~BrokerChannel()
{
    m_socket.abort();
}

QString BrokerChannel::seconds() const
{
    return QString::number(m_settings.timeoutMs / 1000.0);
}

void BrokerChannel::fail(BrokerFailure kind, const QString& cause)
{
    m_socket.abort();
    throw BrokerError(QStringLiteral("Broker server %1: %2").arg(m_address, cause),
                      transportFailureCode, kind);
}

void BrokerChannel::failTimedOut(const QString& what)
{
    fail(BrokerFailure::TimedOut, QStringLiteral("%1 within %2 seconds").arg(what, seconds()));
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
    case QAbstractSocket::SocketTimeoutError:
        failTimedOut(QStringLiteral("no connection"));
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
    case QAbstractSocket::SocketTimeoutError:
        failTimedOut(QStringLiteral("no TLS handshake (does the server serve plain TCP?)"));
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

void BrokerChannel::send(const QByteArray& line, const QDeadlineTimer& deadline)
{
    if (m_socket.write(line) != line.size())
        fail(BrokerFailure::Closed,
             QStringLiteral("the request could not be sent (%1)").arg(m_socket.errorString()));
    while (m_socket.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            failTimedOut(QStringLiteral("the request could not be sent"));
        if (!m_socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (deadline.hasExpired())
                failTimedOut(QStringLiteral("the request could not be sent"));
            fail(BrokerFailure::Closed,
                 QStringLiteral("the request could not be sent (%1)").arg(m_socket.errorString()));
        }
    }
}

QByteArray BrokerChannel::readLine(const QDeadlineTimer& deadline)
{
    for (;;) {
        if (!m_settings.tls && looksLikeTls(m_buffer))
            fail(BrokerFailure::TlsPeer,
                 QStringLiteral("the server answered in TLS, and BrokerTls=off in this "
                                "installation's settings turns TLS off"));
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            if (end > maxLineBytes)
                protocolFailure(m_address,
                                QStringLiteral("the answer is longer than the protocol allows"));
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return line;
        }
        if (m_buffer.size() > maxLineBytes)
            protocolFailure(m_address, QStringLiteral("the answer is longer than the protocol allows"));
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
        if (deadline.hasExpired())
            failTimedOut(QStringLiteral("no answer"));
        if (!m_socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            m_socket.bytesAvailable() == 0 && deadline.hasExpired())
            failTimedOut(QStringLiteral("no answer"));
    }
}

QJsonObject BrokerChannel::call(const QJsonObject& request)
{
    const QDeadlineTimer deadline(m_settings.timeoutMs);
    checkNothingUnasked();
    QJsonObject numbered = request;
    numbered.insert(QStringLiteral("id"), ++m_lastId);
    QByteArray line = QJsonDocument(numbered).toJson(QJsonDocument::Compact);
    line += '\n';
    send(line, deadline);
    const QByteArray answer = readLine(deadline);
    if (!m_buffer.isEmpty())
        fail(BrokerFailure::Protocol,
             QStringLiteral("the server sent more than one answer line to one request"));
    return parseAnswer(answer, m_address);
}

} // namespace kestro::broker
