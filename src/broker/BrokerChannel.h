#pragma once

#include <QJsonObject>
#include <QString>
#include <QTcpSocket>

namespace kestro::broker {

// One TCP connection speaking the line-delimited JSON protocol: one request, then its response.
// Every call blocks until the response, a failure, or the installation's broker time-out.
class BrokerChannel {
public:
    BrokerChannel(const QString& address, int timeoutMs);
    ~BrokerChannel();
    BrokerChannel(const BrokerChannel&) = delete;
    BrokerChannel& operator=(const BrokerChannel&) = delete;

    // Sends the request and answers the response's results; an error response or a transport
    // problem throws BrokerError.
    QJsonObject call(const QJsonObject& request);

private:
    [[noreturn]] void fail(const QString& cause);
    QByteArray readLine();

    QString m_address;
    int m_timeoutMs;
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

} // namespace kestro::broker
