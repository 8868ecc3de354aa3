#include "broker/BrokerChannel.h"

#include "broker/BrokerClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonParseError>

namespace kestro::broker {

namespace {
constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;
}

BrokerChannel::BrokerChannel(const QString& address, int timeoutMs)
    : m_address(address), m_timeoutMs(timeoutMs)
{
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon >= 0 ? address.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon >= 0 ? address.left(colon) : address;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || !portOk || port == 0 || port > 65535)
        fail(QStringLiteral("the address is not of the form server:port"));

    m_socket.connectToHost(host, static_cast<quint16>(port));
    if (!m_socket.waitForConnected(m_timeoutMs)) {
        if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
            fail(QStringLiteral("no connection within %1 seconds").arg(m_timeoutMs / 1000.0));
        fail(m_socket.errorString());
    }
}

BrokerChannel::~BrokerChannel()
{
    m_socket.abort();
}

void BrokerChannel::fail(const QString& cause)
{
    m_socket.abort();
    throw BrokerError(QStringLiteral("Broker server %1: %2").arg(m_address, cause),
                      transportFailureCode);
}

QByteArray BrokerChannel::readLine()
{
    const QDeadlineTimer deadline(m_timeoutMs);
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return line;
        }
        if (m_buffer.size() > maxLineBytes)
            fail(QStringLiteral("the answer is longer than the protocol allows"));
        if (m_socket.bytesAvailable() > 0) {
            m_buffer += m_socket.readAll();
            continue;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            fail(QStringLiteral("the connection was closed before the answer came"));
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            fail(QStringLiteral("no answer within %1 seconds").arg(m_timeoutMs / 1000.0));
        if (!m_socket.waitForReadyRead(static_cast<int>(left)) && m_socket.bytesAvailable() == 0) {
            if (m_socket.error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired())
                fail(QStringLiteral("no answer within %1 seconds").arg(m_timeoutMs / 1000.0));
            fail(QStringLiteral("the connection was closed before the answer came"));
        }
    }
}

QJsonObject BrokerChannel::call(const QJsonObject& request)
{
    QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact);
    line += '\n';
    if (m_socket.write(line) != line.size())
        fail(m_socket.errorString());
    const QDeadlineTimer deadline(m_timeoutMs);
    while (m_socket.bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || !m_socket.waitForBytesWritten(static_cast<int>(left)))
            fail(QStringLiteral("the request could not be sent: %1").arg(m_socket.errorString()));
    }

    const QByteArray answer = readLine();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        fail(QStringLiteral("malformed answer (%1)")
                 .arg(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                    : QStringLiteral("not an object")));
    const QJsonObject response = doc.object();
    const QJsonValue ok = response.value(QStringLiteral("ok"));
    if (!ok.isBool())
        fail(QStringLiteral("malformed answer (no \"ok\" field)"));
    if (!ok.toBool()) {
        const QJsonValue code = response.value(QStringLiteral("code"));
        const QString description = response.value(QStringLiteral("description")).toString();
        if (!code.isDouble())
            fail(QStringLiteral("malformed error answer: %1").arg(description));
        throw BrokerError(description, static_cast<qint32>(code.toInteger()));
    }
    return response;
}

} // namespace kestro::broker
