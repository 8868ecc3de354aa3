#pragma once

#include "Limits.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>

namespace kestro::devbroker {

class BrokerState;
class Connection;
class Session;
class TlsContext;

// Accepts clients and gives each its own session, all on one event loop, up to the connection
// cap. With a TLS context every connection is encrypted from its first byte (all connections
// share the one context, so sessions resume); without one it is plain TCP.
class Server : public QTcpServer {
    Q_OBJECT
public:
    Server(BrokerState& state, const Limits& limits, const TlsContext* tls, bool verbose,
           QObject* parent = nullptr);
    // host:port as clients reach it, IPv6 addresses in brackets.
    QString address() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Makes room for one more connection: false when every connection has logged on.
    bool makeRoom();
    void acceptFailed(QAbstractSocket::SocketError error);
    // Tells the client over the cap why it is refused (an error line without id) and closes.
    void refuse(Connection* connection);

    BrokerState& m_state;
    const Limits& m_limits;
    const TlsContext* m_tls; // nullptr: plain TCP
    bool m_verbose;
    QList<QPointer<Session>> m_sessions; // oldest first
    int m_refusing = 0;                  // refused connections still being told
};

} // namespace kestro::devbroker
