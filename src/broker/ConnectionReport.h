#pragma once

#include "broker/BrokerClient.h"

#include <QString>

namespace kestro::broker {

// How the last connection to a broker went, as the channel saw it: what the connection
// parameters window shows, instead of what the settings promise.
struct ConnectionReport {
    enum class State { None, Plain, Tls, Failed };
    State state = State::None;
    QString address;
    QString tlsVersion; // "TLS 1.3"
    QString peer;       // the names of the verified certificate
    QString issuer;     // who signed it
    BrokerFailure failure = BrokerFailure::Broker;
    QString description; // the failure's description
};

ConnectionReport lastConnection();
void recordConnection(const ConnectionReport& report);

// One line for the operator: "Connection: not connected yet", "Connection: TLS 1.3 to
// 127.0.0.1:7251, certificate verified for 127.0.0.1, localhost (issued by ...)", or the failure.
QString connectionSummary(const ConnectionReport& report);

} // namespace kestro::broker
