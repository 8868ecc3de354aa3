#pragma once

#include "broker/BrokerClient.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSslSocket>
#include <QString>

#include <functional>

namespace kestro {
class OperatorWait;
}

namespace kestro::broker {

// How the channel reaches the broker: the installation's broker settings.
struct ChannelSettings {
    int timeoutMs = 30'000; // bounds each call: sending the request and reading its answer
    bool tls = true;        // off only where the installation says BrokerTls=off
    QString caFile;         // PEM authorities to trust instead of the system's store
    int connectMs = 10'000; // bounds the connection with its TLS handshake
    static ChannelSettings fromInstallation(); // throws BrokerError for an invalid setting
};

// One connection speaking the line-delimited JSON protocol, over TLS unless turned off: one
// request, then exactly one answer line carrying the request's id. Every failure throws
// BrokerError with a description that names the address and what happened. The channel waits
// for the broker in the thread's event loop, as an OperatorWait that the operator can cancel.
class BrokerChannel {
public:
    BrokerChannel(const QString& address, const ChannelSettings& settings);
    ~BrokerChannel();
    BrokerChannel(const BrokerChannel&) = delete;
    BrokerChannel& operator=(const BrokerChannel&) = delete;

    // Sends the request and answers the response's results; the whole call (write and read)
    // is bounded by the broker time-out. An error response or a transport problem throws.
    QJsonObject call(const QJsonObject& request);
    const QString& address() const { return m_address; }

private:
    [[noreturn]] void fail(BrokerFailure kind, const QString& cause);
    [[noreturn]] void failConnecting(const QString& host);
    [[noreturn]] void failHandshake();
    [[noreturn]] void failTimedOut(const QString& what, int limitMs, const char* setting);
    [[noreturn]] void failCancelled();
    // Waits for the TCP connection (plain or under TLS); a failure or the connect limit throws.
    void waitForTcpConnection(const QString& host, OperatorWait& wait,
                              const QDeadlineTimer& deadline);
    void connectPlain(const QString& host, quint16 port, OperatorWait& wait,
                      const QDeadlineTimer& deadline);
    void connectEncrypted(const QString& host, quint16 port, OperatorWait& wait,
                          const QDeadlineTimer& deadline);
    void checkPeerNames();
    void recordFailure(BrokerFailure kind, const QString& description) const;
    void checkNothingUnasked();
    QByteArray readLine(OperatorWait& wait, const QDeadlineTimer& deadline);
    bool waitUntil(OperatorWait& wait, const std::function<bool()>& done,
                   const QDeadlineTimer& deadline,
                   const std::function<void(int)>& blockingStep = {});
    void keepSession();
    QString waitText() const;

    QString m_address;
    QString m_host; // as connected to: the name the certificate must carry
    ChannelSettings m_settings;
    QSslSocket m_socket;
    QByteArray m_buffer;
    bool m_received = false; // any byte came from the server on this connection
    bool m_verified = false; // the handshake succeeded and the certificate names the host
    qint64 m_nextId = 1;     // the id of the next request on this connection
};

} // namespace kestro::broker
