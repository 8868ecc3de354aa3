#pragma once

#include "base/Failure.h"

#include <QString>
#include <memory>

namespace kestro::monitor {

struct MailMessage {
    QString sender;
    QString recipient;
    QString subject;
    QString body;
    QString attachmentPath; // sent as the one attachment under its file name
};

// The mail server cannot be had: the mail library is missing, the server cannot be reached or
// refuses the connection.
class MailServerUnavailable : public Failure {
public:
    using Failure::Failure;
};

// Hands a message with one attached file to an SMTP server through libcurl.
class SmtpMailer {
public:
    // Throws MailServerUnavailable when the mail library cannot give a transfer handle.
    SmtpMailer();
    ~SmtpMailer();
    SmtpMailer(const SmtpMailer&) = delete;
    SmtpMailer& operator=(const SmtpMailer&) = delete;

    // serverUrl: "smtp://host:port" (smtps:// for TLS). Returns once the server accepted the
    // message. Throws MailServerUnavailable when the server cannot be reached or refuses the
    // connection, else Failure with the mail library's description.
    void send(const QString& serverUrl, const MailMessage& message);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace kestro::monitor
