#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestro::test {

struct ReceivedAttachment {
    QString fileName;
    QString contentType; // without parameters, "text/plain"
    QByteArray bytes;    // decoded
};

// One message as the server stored it.
struct ReceivedMail {
    QString envelopeSender;         // MAIL FROM
    QStringList envelopeRecipients; // RCPT TO
    QString from;
    QString to;
    QString subject;
    QString body; // the text part, decoded
    QList<ReceivedAttachment> attachments;
};

// A real SMTP server (Python's aiosmtpd with its Mailbox handler) on a loopback port it binds
// itself (port 0), keeping what it receives in a temporary maildir; stopped when the fixture
// goes away.
class SmtpServer {
public:
    SmtpServer();
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    bool isRunning() const { return m_port != 0; }
    QString errorText() const { return m_error; }
    quint16 port() const { return m_port; }
    QString url() const; // smtp://127.0.0.1:PORT

    // The stored messages, oldest first. Reading failures land in errorText().
    QList<ReceivedMail> messages();
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace kestro::test
