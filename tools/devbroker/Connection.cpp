/*
 * Carries a client's byte stream over one accepted socket and passes the socket's signals on as
 * its own. Sessions use the virtual methods, so a subclass can put a layer between socket and
 * session.
 */
#include "Connection.h"

#include <QTcpSocket>
#include <sys/socket.h>

namespace kestro::devbroker {

Connection::Connection(QTcpSocket* socket, QObject* parent) : QObject(parent), m_socket(socket)
{
    m_socket->setParent(this);
    // Ends in the virtual socketReadable(), so a subclass can handle the raw bytes before
    // readyRead is emitted.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { socketReadable(); });
    connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::bytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::disconnected);
}

bool Connection::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void Connection::setReadBufferSize(qint64 bytes)
{
    m_socket->setReadBufferSize(bytes);
}

qint64 Connection::bytesAvailable() const
{
    return m_socket->bytesAvailable();
}

QByteArray Connection::read(qint64 maxBytes)
{
    return m_socket->read(maxBytes);
}

void Connection::discardInput()
{
    // Uses the virtual calls, so a subclass's own buffer is emptied as well.
    while (bytesAvailable() > 0)
        read(bytesAvailable());
}

void Connection::write(const QByteArray& bytes)
{
    m_socket->write(bytes);
}

qint64 Connection::bytesToWrite() const
{
    return m_socket->bytesToWrite();
}

bool Connection::flush()
{
    return m_socket->flush();
}

void Connection::disconnectFromHost()
{
    m_socket->disconnectFromHost();
}

void Connection::endOutput()
{
    // Must come first: after SHUT_WR the kernel takes no more bytes from this side.
    flush();
    shutdownSending();
}

void Connection::shutdownSending()
{
    // The descriptor is -1 once the socket is closed.
    if (m_socket->socketDescriptor() >= 0)
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

void Connection::abort()
{
    m_socket->abort();
}

QHostAddress Connection::peerAddress() const
{
    return m_socket->peerAddress();
}

quint16 Connection::peerPort() const
{
    return m_socket->peerPort();
}

} // namespace kestro::devbroker
