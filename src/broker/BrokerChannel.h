#pragma once

#include "broker/BrokerClient.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSslSocket>
#include <QString>

namespace kestro::broker {

// How the channel reaches the broker: the installation's broker settings.
struct ChannelSettings {
    int timeoutMs = 30'000; // bounds the connection with its handshake, and each call
    bool tls = true;        // off only where the installation says BrokerTls=off
    QString caFile;         // PEM authorities to trust instead of the system's store
    static ChannelSettings fromInstallation(); // throws BrokerError for an invalid setting
};

// One connection speaking the line-delimited JSON protocol, over TLS unless turned off: one
// request, then exactly one answer line. Every failure throws BrokerError with a description
// that names the address and what happened.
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
    [[noreturn]] void failTimedOut(const QString& what);
    void checkNothingUnasked();
    void send(const QByteArray& line, const QDeadlineTimer& deadline);
    QByteArray readLine(const QDeadlineTimer& deadline);
    QString seconds() const;

    QString m_address;
    QString m_host; // as connected to: the name the certificate must carry
    ChannelSettings m_settings;
    QSslSocket m_socket;
    QByteArray m_buffer;
    bool m_received = false; // any byte came from the server on this connection
    qint64 m_lastId = 0;     // of the last request sent on this connection
};

} // namespace kestro::broker
