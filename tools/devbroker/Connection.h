#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QTcpSocket;

namespace kestro::devbroker {

// A client's byte stream as a session uses it: the bytes that came (bytesAvailable, read), the
// bytes that go (write, bytesToWrite, flush) and its end. This class is plain TCP over the
// accepted socket; TlsConnection puts a TLS session between the socket and the session, so
// both share the session's code and limits. Owns the socket.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QTcpSocket* socket, QObject* parent = nullptr);

    virtual bool isTls() const { return false; }
    // The client's bytes can be read and answers written: at once over plain TCP, after the
    // handshake over TLS (then established() is emitted).
    virtual bool isEstablished() const { return true; }
    bool isConnected() const;
    // At most this much of what the client sent is held unread, so that a client that sends
    // faster than the broker answers is held back by TCP itself.
    virtual void setReadBufferSize(qint64 bytes);

    virtual qint64 bytesAvailable() const;
    virtual QByteArray read(qint64 maxBytes);
    // Reads and drops whatever has come.
    void discardInput();
    virtual void write(const QByteArray& bytes);
    // Written, and not yet taken by the kernel.
    virtual qint64 bytesToWrite() const;
    // Hands what was written to the kernel now instead of from the event loop.
    bool flush();
    // Ends the connection in order once what was written has gone.
    virtual void disconnectFromHost();
    // Ends only the sending side after what was written: the client sees the end of the stream
    // and may still send, which is read and dropped.
    virtual void endOutput();
    // Closes at once, dropping what was not sent.
    void abort();

    QHostAddress peerAddress() const;
    quint16 peerPort() const;

Q_SIGNALS:
    void readyRead();
    // The kernel took some of what was written.
    void bytesWritten();
    void disconnected();
    void established();
    // The connection broke for a reason worth a line in the log (a failed TLS handshake, say);
    // it is closing.
    void failed(const QString& reason);

protected:
    QTcpSocket* socket() const { return m_socket; }
    // The socket has new bytes from the client.
    virtual void socketReadable() { Q_EMIT readyRead(); }
    void shutdownSending();

private:
    QTcpSocket* m_socket;
};

} // namespace kestro::devbroker
