/*
 * Keeps parsed CA certificates by file path and TLS sessions by broker address in one process-wide
 * cache. A single mutex guards both maps, and callers receive their own copies, which they can use
 * without the lock.
 */
#include "broker/TlsCache.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace kestro::broker {

namespace {
struct Cache {
    QMutex mutex;
    QHash<QString, QList<QSslCertificate>> authorities;
    QHash<QString, QByteArray> sessions;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}
} // namespace

std::optional<QList<QSslCertificate>> trustedAuthorities(const QString& caFile)
{
    Cache& c = cache();
    {
        // The lock ends with this block, so other threads are not held up while the file is read.
        // Two threads that miss together both read it, and the later insert replaces the earlier.
        const QMutexLocker lock(&c.mutex);
        if (const auto found = c.authorities.constFind(caFile); found != c.authorities.cend())
            return *found;
    }
    // FixedString takes the path literally, so a * or [ in it is no wildcard.
    const QList<QSslCertificate> read =
        QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (read.isEmpty())
        return std::nullopt;
    const QMutexLocker lock(&c.mutex);
    c.authorities.insert(caFile, read);
    return read;
}

QByteArray rememberedTlsSession(const QString& address)
{
    Cache& c = cache();
    const QMutexLocker lock(&c.mutex);
    return c.sessions.value(address);
}

void rememberTlsSession(const QString& address, const QByteArray& session)
{
    // An empty session leaves the one already kept in place.
    if (session.isEmpty())
        return;
    Cache& c = cache();
    const QMutexLocker lock(&c.mutex);
    c.sessions.insert(address, session);
}

void forgetTlsSessions()
{
    Cache& c = cache();
    const QMutexLocker lock(&c.mutex);
    c.sessions.clear();
}

} // namespace kestro::broker
