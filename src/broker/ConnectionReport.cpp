/*
 * Keeps one process-wide report of the last broker connection and turns a report into a line of
 * text for the operator. recordConnection replaces the whole report and lastConnection hands out a
 * copy, both under one mutex, so a reader never sees a mixture of two reports. connectionSummary
 * works only on the report it is given and takes no lock.
 */
#include "broker/ConnectionReport.h"

#include <QMutex>
#include <QMutexLocker>

namespace kestro::broker {

namespace {
QMutex reportMutex;
// Hands out a reference without locking, so the caller must hold reportMutex for as long as it
// uses it.
ConnectionReport& stored()
{
    static ConnectionReport report;
    return report;
}

QString failureKindText(BrokerFailure kind)
{
    switch (kind) {
    case BrokerFailure::Broker:
        return QStringLiteral("the broker refused a request");
    case BrokerFailure::Settings:
        return QStringLiteral("the broker settings are not valid");
    case BrokerFailure::Address:
        return QStringLiteral("the address is not server:port");
    case BrokerFailure::Refused:
        return QStringLiteral("connection refused");
    case BrokerFailure::Unreachable:
        return QStringLiteral("host unreachable");
    case BrokerFailure::TimedOut:
        return QStringLiteral("no answer in time");
    case BrokerFailure::Closed:
        return QStringLiteral("closed by the server");
    case BrokerFailure::Protocol:
        return QStringLiteral("protocol failure");
    case BrokerFailure::TlsHandshake:
        return QStringLiteral("TLS handshake failed");
    case BrokerFailure::TlsUntrusted:
        return QStringLiteral("certificate not trusted");
    case BrokerFailure::TlsExpired:
        return QStringLiteral("certificate expired or not yet valid");
    case BrokerFailure::TlsHostName:
        return QStringLiteral("certificate for another host");
    case BrokerFailure::PlainPeer:
        return QStringLiteral("the server speaks plain TCP, not TLS");
    case BrokerFailure::TlsPeer:
        return QStringLiteral("the server speaks TLS, BrokerTls is off");
    case BrokerFailure::Cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // warn when a new kind has no text.
    return {};
}
} // namespace

ConnectionReport lastConnection()
{
    const QMutexLocker lock(&reportMutex);
    // The copy is made before the lock is released, as locals are destroyed after the return value
    // is built.
    return stored();
}

void recordConnection(const ConnectionReport& report)
{
    const QMutexLocker lock(&reportMutex);
    stored() = report;
}

QString connectionSummary(const ConnectionReport& report)
{
    switch (report.state) {
    case ConnectionReport::State::None:
        return QStringLiteral("Connection: not connected yet");
    case ConnectionReport::State::Plain:
        return QStringLiteral("Connection: plain TCP to %1, not encrypted").arg(report.address);
    case ConnectionReport::State::Tls:
        // The texts go into a single arg call, so a "%1" inside a certificate name is not taken
        // for a placeholder. An empty issuer drops the bracketed part altogether.
        return QStringLiteral("Connection: %1 to %2, certificate verified for %3%4")
            .arg(report.tlsVersion, report.address, report.peer,
                 report.issuer.isEmpty() ? QString()
                                         : QStringLiteral(" (issued by %1)").arg(report.issuer));
    case ConnectionReport::State::Failed:
        return QStringLiteral("Connection failed (%1): %2")
            .arg(failureKindText(report.failure), report.description);
    }
    return {};
}

} // namespace kestro::broker
