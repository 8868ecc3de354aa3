#pragma once

#include "Connection.h"

#include <optional>

using SSL = struct ssl_st;
using BIO = struct bio_st;

namespace kestro::devbroker {

class TlsContext;

// A connection encrypted from its first byte: one OpenSSL session of the broker's TLS context
// between the accepted socket and the session. OpenSSL reads and writes memory buffers only;
// the socket does the networking on the event loop as it does for plain TCP, so nothing here
// blocks and the session's limits see the same kind of buffers: what the client sent and the
// broker has not read (held to the read buffer size, decrypted and not), and what the broker
// wrote and the client has not taken (bytesToWrite, as records).
//
// A handshake that fails (garbage instead of a ClientHello, a client that trusts nothing the
// broker offers), a record that does not decrypt and a client that asks to renegotiate end the
// connection: failed() names the reason, and the socket is closed after the alert OpenSSL sends.
class TlsConnection : public Connection {
    Q_OBJECT
public:
    TlsConnection(QTcpSocket* socket, const TlsContext& context, QObject* parent = nullptr);
    ~TlsConnection() override;

    bool isTls() const override { return true; }
    bool isEstablished() const override { return m_established; }
    void setReadBufferSize(qint64 bytes) override;
    qint64 bytesAvailable() const override { return m_plain.size(); }
    QByteArray read(qint64 maxBytes) override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    void disconnectFromHost() override;
    void endOutput() override;

protected:
    void socketReadable() override;

private:
    // Runs the handshake and decrypts what has come, as far as the bytes in the socket and
    // the read buffer size allow. The reason when the connection cannot go on.
    std::optional<QString> advance();
    // Moves one chunk of the socket's bytes into OpenSSL; false when the socket had none.
    bool takeFromSocket();
    bool encrypt(const QByteArray& bytes);
    // Hands the records OpenSSL produced to the socket; true when there were any.
    bool sendRecords();
    void sendCloseNotify();
    // Ends the connection for the reason: now, or from the event loop when the caller is in
    // the middle of reading or writing.
    void fail(const QString& reason);
    void failLater(const QString& reason);
    static void onInfo(const SSL* ssl, int where, int value);

    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;  // records from the client, for OpenSSL to read
    BIO* m_out = nullptr; // records OpenSSL wrote, for the socket
    QByteArray m_plain;   // decrypted, not yet read
    qint64 m_plainBound;
    QByteArray m_unsent; // written before the handshake was done
    bool m_established = false;
    bool m_failed = false;
    bool m_inputEnded = false; // the client sent close_notify
    bool m_closeSent = false;
    bool m_renegotiationAsked = false;
};

} // namespace kestro::devbroker
