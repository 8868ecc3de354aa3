#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <optional>

namespace kestro::broker {

// What the console keeps of TLS for the life of the process, so a logon costs one round trip
// less: the authorities of a CA file, read once, and the session of the last connection to each
// broker address, offered again on the next one. The broker still proves its certificate on a
// resumed session: the names are checked on every connection.

// The PEM certificates of the file; nullopt when it cannot be read or holds none (read again
// next time, so a mended file counts).
std::optional<QList<QSslCertificate>> trustedAuthorities(const QString& caFile);

// The session to offer to the broker at address, empty when none is kept.
QByteArray rememberedTlsSession(const QString& address);
void rememberTlsSession(const QString& address, const QByteArray& session);
void forgetTlsSessions();

} // namespace kestro::broker
