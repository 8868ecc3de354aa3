#pragma once

#include <QString>
#include <memory>

using SSL_CTX = struct ssl_ctx_st;

namespace kestro::devbroker {

// The server side of TLS 1.2 or newer, made once when the broker starts: the certificate chain
// and key are read and checked here, and every connection then takes its TLS session from this
// one context. Because the connections share it, they share its session ticket key too, so a
// client that offers the ticket of its last connection resumes that session.
class TlsContext {
public:
    // The context for the PEM certificate chain (the broker's certificate first) and its
    // unencrypted PEM private key; nullptr with *error filled when either cannot be used.
    static std::unique_ptr<TlsContext> fromFiles(const QString& certificateFile,
                                                 const QString& keyFile, QString* error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* handle() const { return m_context; }

private:
    explicit TlsContext(SSL_CTX* context) : m_context(context) {}
    SSL_CTX* m_context;
};

// What OpenSSL has queued as the reason of its last failure on this thread, one line; the
// queue is emptied.
QString takeOpenSslError();

} // namespace kestro::devbroker
