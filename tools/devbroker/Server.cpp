#include "Server.h"

#include "Connection.h"
#include "Protocol.h"
#include "Session.h"
#include "TlsConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace kestro::devbroker {

namespace {
constexpr int acceptPauseMs = 200;
// A refused connection is told why and given this long to read it (TLS handshake included);
// at most maxRefusing are told at once.
constexpr int refusalMs = 3000;
constexpr int maxRefusing = 16;
} // namespace

Server::Server(BrokerState& state, const Limits& limits, const TlsContext* tls, bool verbose,
               QObject* parent)
    : QTcpServer(parent), m_state(state), m_limits(limits), m_tls(tls), m_verbose(verbose)
{
    connect(this, &QTcpServer::acceptError, this, &Server::acceptFailed);
}

QString Server::address() const
{
    const QHostAddress host = serverAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return text + QLatin1Char(':') + QString::number(serverPort());
}

void Server::acceptFailed(QAbstractSocket::SocketError)
{
    // Out of file descriptors, for one: trying again at once would only fail again at full
    // speed. Existing sessions go on; accepting resumes shortly.
    if (m_verbose)
        std::fprintf(stderr, "devbroker: accept failed (%s), pausing %d ms\n",
                     qPrintable(errorString()), acceptPauseMs);
    pauseAccepting();
    QTimer::singleShot(acceptPauseMs, this, &Server::resumeAccepting);
}

bool Server::makeRoom()
{
    m_sessions.removeAll(nullptr);
    if (m_sessions.size() < m_limits.maxConnections)
        return true;
    for (const QPointer<Session>& session : std::as_const(m_sessions)) {
        if (!session->loggedOn()) {
            // The oldest connection that has not logged on gives way: idle connections cannot
            // keep a client that logs on at once from being served.
            Session* oldest = session;
            m_sessions.removeOne(session);
            oldest->drop();
            return true;
        }
    }
    return false;
}

void Server::refuse(Connection* connection)
{
    connection->setParent(this);
    if (m_refusing >= maxRefusing) {
        // Told enough clients already: the rest are only closed.
        connection->abort();
        connection->deleteLater();
        return;
    }
    if (m_verbose)
        std::fprintf(stderr, "devbroker: %d connections, all logged on: refusing one\n",
                     m_limits.maxConnections);
    ++m_refusing;
    connect(connection, &QObject::destroyed, this, [this] { --m_refusing; });
    const auto tell = [this, connection] {
        const QJsonObject answer{
            {QStringLiteral("ok"), false},
            {QStringLiteral("code"), code::stateFailure},
            {QStringLiteral("description"),
             QStringLiteral("the broker serves at most %1 connections at once; try again later")
                 .arg(m_limits.maxConnections)}};
        connection->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        // Only our side ends here. Closing the socket while the client's request lies unread
        // in it would answer with a reset, which can throw the error line away before the
        // client reads it; so the broker reads and drops whatever comes until the client
        // closes, or the refusal time is up.
        connection->endOutput();
    };
    connect(connection, &Connection::readyRead, connection, &Connection::discardInput);
    connect(connection, &Connection::disconnected, connection, &QObject::deleteLater);
    QTimer::singleShot(refusalMs, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    // Over TLS the line goes inside the session, as every answer does.
    if (connection->isEstablished())
        tell();
    else
        connect(connection, &Connection::established, connection, tell);
}

void Server::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Connection* connection = m_tls ? new TlsConnection(socket, *m_tls) : new Connection(socket);
    if (!makeRoom()) {
        refuse(connection);
        return;
    }
    m_sessions.append(new Session(connection, m_state, m_limits, m_verbose, this));
}

} // namespace kestro::devbroker
