#include "Server.h"

#include "Session.h"

namespace kestro::devbroker {

Server::Server(BrokerState& state, bool verbose, QObject* parent)
    : QObject(parent), m_state(state), m_verbose(verbose)
{
    connect(&m_server, &QTcpServer::newConnection, this, &Server::acceptClients);
}

bool Server::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

QString Server::address() const
{
    const QHostAddress host = m_server.serverAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return text + QLatin1Char(':') + QString::number(m_server.serverPort());
}

void Server::acceptClients()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection())
        new Session(socket, m_state, m_verbose, this);
}

} // namespace kestro::devbroker
