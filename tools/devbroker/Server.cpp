#include "Server.h"

#include "Session.h"

#include <QSslSocket>

#include <unistd.h>

namespace kestro::devbroker {

Server::Server(BrokerState& state, std::optional<QSslConfiguration> tls, bool verbose,
               QObject* parent)
    : QTcpServer(parent), m_state(state), m_tls(std::move(tls)), m_verbose(verbose)
{
}

QString Server::address() const
{
    const QHostAddress host = serverAddress();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return text + QLatin1Char(':') + QString::number(serverPort());
}

void Server::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket = m_tls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    if (m_tls) {
        auto* tls = static_cast<QSslSocket*>(socket);
        tls->setSslConfiguration(*m_tls);
        tls->startServerEncryption();
    }
    new Session(socket, m_state, m_tls.has_value(), m_verbose, this);
}

} // namespace kestro::devbroker
