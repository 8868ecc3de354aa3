#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

namespace kestro::devbroker {

class BrokerState;

// Accepts clients and gives each its own session, all on one event loop. With a TLS
// configuration every connection is encrypted from its first byte; without one it is plain TCP.
class Server : public QTcpServer {
    Q_OBJECT
public:
    Server(BrokerState& state, std::optional<QSslConfiguration> tls, bool verbose,
           QObject* parent = nullptr);
    // host:port as clients reach it, IPv6 addresses in brackets.
    QString address() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    BrokerState& m_state;
    std::optional<QSslConfiguration> m_tls;
    bool m_verbose;
};

} // namespace kestro::devbroker
