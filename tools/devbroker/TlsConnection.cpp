#include "TlsConnection.h"

#include "TlsContext.h"

#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <utility>

namespace kestro::devbroker {

namespace {
// What is moved from the socket into OpenSSL at a time: two of the largest records.
constexpr qint64 recordChunk = 2 * (16 * 1024 + 256 + 5);
constexpr qint64 defaultPlainBound = 64 * 1024;
} // namespace

TlsConnection::TlsConnection(QTcpSocket* socket, const TlsContext& context, QObject* parent)
    : Connection(socket, parent), m_plainBound(defaultPlainBound)
{
    ERR_clear_error();
    m_ssl = SSL_new(context.handle());
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    if (!m_ssl || !m_in || !m_out) {
        BIO_free(m_in);
        BIO_free(m_out);
        m_in = m_out = nullptr;
        failLater(QStringLiteral("no TLS session could be made: %1").arg(takeOpenSslError()));
        return;
    }
    SSL_set_bio(m_ssl, m_in, m_out); // the session owns both from here
    SSL_set_app_data(m_ssl, this);
    SSL_set_info_callback(m_ssl, &TlsConnection::onInfo);
    SSL_set_accept_state(m_ssl);
}

TlsConnection::~TlsConnection()
{
    SSL_free(m_ssl);
}

void TlsConnection::onInfo(const SSL* ssl, int where, int value)
{
    // OpenSSL ignores a client's renegotiation ClientHello and answers it with this warning;
    // the broker ends such a connection instead of leaving the client waiting.
    if ((where & SSL_CB_WRITE_ALERT) && (value & 0xff) == SSL_AD_NO_RENEGOTIATION)
        static_cast<TlsConnection*>(SSL_get_app_data(ssl))->m_renegotiationAsked = true;
}

void TlsConnection::setReadBufferSize(qint64 bytes)
{
    Connection::setReadBufferSize(bytes);
    m_plainBound = bytes > 0 ? bytes : std::numeric_limits<qint64>::max();
}

void TlsConnection::socketReadable()
{
    if (m_failed) {
        socket()->readAll();
        return;
    }
    const bool wasEstablished = m_established;
    const qsizetype before = m_plain.size();
    const std::optional<QString> failure = advance();
    if (sendRecords())
        socket()->flush(); // the handshake's answer goes out at once
    if (failure) {
        fail(*failure);
        return;
    }
    if (m_established && !wasEstablished)
        Q_EMIT established();
    if (m_plain.size() > before)
        Q_EMIT readyRead();
}

std::optional<QString> TlsConnection::advance()
{
    char buffer[16 * 1024];
    for (;;) {
        if (m_renegotiationAsked)
            return QStringLiteral("the client asked to renegotiate the TLS session, which this "
                                  "broker does not do");
        ERR_clear_error();
        int result;
        if (!m_established) {
            result = SSL_do_handshake(m_ssl);
            if (result == 1) {
                m_established = true;
                if (!m_unsent.isEmpty() && !encrypt(std::exchange(m_unsent, {})))
                    return QStringLiteral("TLS failed: %1").arg(takeOpenSslError());
                continue;
            }
        } else {
            if (m_inputEnded || m_plain.size() >= m_plainBound)
                return std::nullopt;
            const int room = int(qMin<qint64>(sizeof buffer, m_plainBound - m_plain.size()));
            result = SSL_read(m_ssl, buffer, room);
            if (result > 0) {
                m_plain.append(buffer, result);
                continue;
            }
        }
        switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
            if (!takeFromSocket())
                return std::nullopt;
            break;
        case SSL_ERROR_ZERO_RETURN:
            // close_notify: the client sends nothing more; its end of the TCP stream follows.
            m_inputEnded = true;
            return std::nullopt;
        default:
            return QStringLiteral("%1: %2").arg(m_established
                                                    ? QStringLiteral("TLS failed")
                                                    : QStringLiteral("TLS handshake failed"),
                                                takeOpenSslError());
        }
    }
}

bool TlsConnection::takeFromSocket()
{
    const QByteArray records = socket()->read(recordChunk);
    if (records.isEmpty())
        return false;
    BIO_write(m_in, records.constData(), int(records.size()));
    return true;
}

QByteArray TlsConnection::read(qint64 maxBytes)
{
    QByteArray bytes;
    if (maxBytes >= m_plain.size()) {
        bytes = std::exchange(m_plain, {});
    } else {
        bytes = m_plain.left(maxBytes);
        m_plain.remove(0, maxBytes);
    }
    // What waits in the socket is decrypted now, so that a caller reading while bytes are
    // available sees it; it is told of a failure from the event loop.
    if (m_established && !m_failed) {
        const std::optional<QString> failure = advance();
        sendRecords();
        if (failure)
            failLater(*failure);
    }
    return bytes;
}

void TlsConnection::write(const QByteArray& bytes)
{
    if (m_failed || m_closeSent || bytes.isEmpty())
        return;
    if (!m_established) {
        m_unsent += bytes;
        return;
    }
    ERR_clear_error();
    if (!encrypt(bytes))
        failLater(QStringLiteral("TLS failed: %1").arg(takeOpenSslError()));
}

bool TlsConnection::encrypt(const QByteArray& bytes)
{
    // The output buffer is memory and grows as needed, so the whole text is taken at once.
    std::size_t written = 0;
    if (SSL_write_ex(m_ssl, bytes.constData(), std::size_t(bytes.size()), &written) != 1)
        return false;
    sendRecords();
    return true;
}

qint64 TlsConnection::bytesToWrite() const
{
    return Connection::bytesToWrite() + m_unsent.size();
}

bool TlsConnection::sendRecords()
{
    if (!m_out)
        return false;
    const std::size_t pending = BIO_ctrl_pending(m_out);
    if (pending == 0)
        return false;
    QByteArray records(qsizetype(pending), Qt::Uninitialized);
    const int taken = BIO_read(m_out, records.data(), int(pending));
    if (taken <= 0)
        return false;
    records.truncate(taken);
    socket()->write(records);
    return true;
}

void TlsConnection::sendCloseNotify()
{
    if (!m_established || m_failed || m_closeSent)
        return;
    m_closeSent = true;
    ERR_clear_error();
    SSL_shutdown(m_ssl); // 0: sent, the client's answer is not waited for
    ERR_clear_error();
    sendRecords();
}

void TlsConnection::disconnectFromHost()
{
    sendCloseNotify();
    Connection::disconnectFromHost();
}

void TlsConnection::endOutput()
{
    sendCloseNotify();
    flush();
    shutdownSending();
}

void TlsConnection::fail(const QString& reason)
{
    m_failed = true;
    ERR_clear_error();
    Q_EMIT failed(reason);
    // The alert OpenSSL wrote, if any, goes before the end.
    socket()->disconnectFromHost();
}

void TlsConnection::failLater(const QString& reason)
{
    m_failed = true;
    QTimer::singleShot(0, this, [this, reason] { fail(reason); });
}

} // namespace kestro::devbroker
