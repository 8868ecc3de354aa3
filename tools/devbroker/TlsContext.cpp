#include "TlsContext.h"

#include <QFile>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace kestro::devbroker {

namespace {

// An encrypted key fails to load instead of asking for its pass phrase on the terminal.
int noPassphrase(char*, int, int, void*)
{
    return 0;
}

// The file can be opened: OpenSSL's own message for a missing file names no file.
bool readable(const QString& path, const char* option, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    *error = QStringLiteral("%1 %2: %3").arg(QLatin1String(option), path, file.errorString());
    return false;
}

} // namespace

QString takeOpenSslError()
{
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        if (text.isEmpty()) {
            char buffer[256];
            ERR_error_string_n(code, buffer, sizeof buffer);
            const char* reason = ERR_reason_error_string(code);
            text = QString::fromLatin1(reason ? reason : buffer);
        }
    }
    return text.isEmpty() ? QStringLiteral("no reason given") : text;
}

std::unique_ptr<TlsContext> TlsContext::fromFiles(const QString& certificateFile,
                                                  const QString& keyFile, QString* error)
{
    if (!readable(certificateFile, "--tls-cert", error) || !readable(keyFile, "--tls-key", error))
        return nullptr;
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        *error = QStringLiteral("TLS is not available: %1").arg(takeOpenSslError());
        return nullptr;
    }
    std::unique_ptr<TlsContext> tls(new TlsContext(context));

    // The policy Qt's server sockets had: TLS 1.2 or newer, OpenSSL's workarounds, no
    // compression, the server's cipher order, OpenSSL's default cipher lists (the ones Qt offers,
    // less the PSK and SRP suites that no server here could use), Diffie-Hellman groups sized
    // to the key, no client certificates (clients log on with a password instead).
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // No renegotiation: the broker never asks for one, and a client that asks is closed
    // (TlsConnection).
    SSL_CTX_set_options(context, SSL_OP_ALL | SSL_OP_NO_COMPRESSION |
                                     SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    // Idle connections give their record buffers back.
    SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_dh_auto(context, 1);
    // Sessions resume through tickets only, which the client keeps: the broker holds no state
    // per client. The ticket key is drawn with the context and lives only in memory.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);

    const QByteArray certificatePath = QFile::encodeName(certificateFile);
    if (SSL_CTX_use_certificate_chain_file(context, certificatePath.constData()) != 1) {
        *error = QStringLiteral("--tls-cert %1: no PEM certificate can be read (%2)")
                     .arg(certificateFile, takeOpenSslError());
        return nullptr;
    }
    const QByteArray keyPath = QFile::encodeName(keyFile);
    BIO* keyBio = BIO_new_file(keyPath.constData(), "r");
    EVP_PKEY* key =
        keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, noPassphrase, nullptr) : nullptr;
    BIO_free(keyBio);
    if (!key) {
        *error = QStringLiteral("--tls-key %1: no unencrypted PEM private key (%2)")
                     .arg(keyFile, takeOpenSslError());
        return nullptr;
    }
    const bool matches = X509_check_private_key(SSL_CTX_get0_certificate(context), key) == 1;
    ERR_clear_error();
    const bool used = matches && SSL_CTX_use_PrivateKey(context, key) == 1;
    EVP_PKEY_free(key);
    if (!matches) {
        *error = QStringLiteral("--tls-key %1 is not the key of the certificate in %2")
                     .arg(keyFile, certificateFile);
        return nullptr;
    }
    if (!used) {
        *error = QStringLiteral("--tls-key %1: %2").arg(keyFile, takeOpenSslError());
        return nullptr;
    }
    return tls;
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_context);
}

} // namespace kestro::devbroker
