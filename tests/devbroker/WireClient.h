#pragma once

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <optional>

namespace kestro::test {

// A bare protocol client on one TCP connection: raw bytes out, response lines back. Requests
// sent through call() are numbered as the console numbers them; raw lines take their ids from
// takeId().
class WireClient {
public:
    // Plain TCP; over TLS when caFile names the authority to trust (the handshake done, or
    // failed, when the constructor returns).
    explicit WireClient(quint16 port, int timeoutMs = 5000, const QString& caFile = {})
        : m_timeoutMs(timeoutMs)
    {
        if (caFile.isEmpty()) {
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            m_socket.waitForConnected(m_timeoutMs);
            return;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(caFile));
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(tls);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForEncrypted(m_timeoutMs);
    }

    bool connected() const
    {
        return m_socket.state() == QAbstractSocket::ConnectedState &&
               (m_socket.mode() == QSslSocket::UnencryptedMode || m_socket.isEncrypted());
    }

    bool sendRaw(const QByteArray& bytes)
    {
        if (m_socket.write(bytes) != bytes.size())
            return false;
        const QDeadlineTimer deadline(m_timeoutMs);
        while (m_socket.bytesToWrite() > 0)
            if (deadline.hasExpired() ||
                !m_socket.waitForBytesWritten(int(deadline.remainingTime())))
                return false;
        return true;
    }

    // The next response line as an object; nullopt when none comes (closed or time-out).
    std::optional<QJsonObject> response()
    {
        const QDeadlineTimer deadline(m_timeoutMs);
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                const QJsonDocument doc = QJsonDocument::fromJson(line);
                if (!doc.isObject())
                    return std::nullopt;
                return doc.object();
            }
            if (m_socket.bytesAvailable() > 0) {
                m_buffer += m_socket.readAll();
                continue;
            }
            if (m_socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired() ||
                !m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
                m_buffer += m_socket.readAll();
                if (!m_buffer.contains('\n'))
                    return std::nullopt;
            }
        }
    }

    // The id for the next request on this connection: 1, 2, 3... as the console numbers them.
    qint64 takeId() { return ++m_lastId; }
    qint64 lastId() const { return m_lastId; }

    // Sends the request with the next id (unless it has an "id" of its own) and answers the
    // response line as it came.
    std::optional<QJsonObject> call(QJsonObject request)
    {
        if (!request.contains(QStringLiteral("id")))
            request.insert(QStringLiteral("id"), takeId());
        if (!sendRaw(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n'))
            return std::nullopt;
        return response();
    }

    // The same for a response that must answer this request: nullopt unless it echoes the id.
    std::optional<QJsonObject> callEchoed(const QJsonObject& request)
    {
        const auto answer = call(request);
        if (!answer || answer->value(QStringLiteral("id")) != QJsonValue(m_lastId))
            return std::nullopt;
        return answer;
    }

    // True when the server closes the connection within the time-out.
    bool closedByServer()
    {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        const QDeadlineTimer deadline(m_timeoutMs);
        while (!deadline.hasExpired()) {
            m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            m_socket.readAll();
            if (m_socket.state() == QAbstractSocket::UnconnectedState)
                return true;
        }
        return false;
    }

    bool logon(const QString& user, const QString& password)
    {
        const auto answer = callEchoed({{QStringLiteral("op"), QStringLiteral("logon")},
                                  {QStringLiteral("user"), user},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("extra"), QString()}});
        return answer && answer->value(QStringLiteral("ok")).toBool();
    }

    std::optional<QJsonObject> run(const QString& statement)
    {
        return callEchoed({{QStringLiteral("op"), QStringLiteral("runStatement")},
                     {QStringLiteral("statement"), statement}});
    }

    // The answer text of a statement, or "<error CODE>" / "<no answer>" (also for an answer
    // that does not carry the request's id).
    QString answer(const QString& statement)
    {
        const auto response = run(statement);
        if (!response)
            return QStringLiteral("<no answer>");
        if (!response->value(QStringLiteral("ok")).toBool())
            return QStringLiteral("<error %1>")
                .arg(response->value(QStringLiteral("code")).toInteger());
        return response->value(QStringLiteral("answer")).toString();
    }

    std::optional<QJsonObject> invoke(const QString& path, const QString& method,
                                      const QJsonArray& args = {})
    {
        return callEchoed({{QStringLiteral("op"), QStringLiteral("invoke")},
                     {QStringLiteral("path"), path},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("args"), args}});
    }

    QSslSocket& socket() { return m_socket; }

private:
    int m_timeoutMs;
    QSslSocket m_socket;
    QByteArray m_buffer;
    qint64 m_lastId = 0;
};

// The console's escaping of a text between double quotes, as far as the broker undoes it.
inline QString escapeForScript(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return text;
}

} // namespace kestro::test
