#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace kestro::devbroker {

class BrokerState;

// Accepts clients and gives each its own session; any number at once, all on one event loop.
class Server : public QObject {
    Q_OBJECT
public:
    Server(BrokerState& state, bool verbose, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    // host:port as clients reach it, IPv6 addresses in brackets.
    QString address() const;

private:
    void acceptClients();

    QTcpServer m_server;
    BrokerState& m_state;
    bool m_verbose;
};

} // namespace kestro::devbroker
