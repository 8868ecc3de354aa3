#include "support/SmtpServer.h"

#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kestro::test {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

// Prints the maildir's messages, oldest first, as one JSON array.
const char* const kDumpScript = R"PY(
import base64, json, mailbox, sys
box = mailbox.Maildir(sys.argv[1], factory=None, create=False)
out = []
for msg in sorted(box, key=lambda m: m.get_date()):
    mail = {"envelopeSender": msg.get("X-MailFrom", ""),
            "envelopeRecipients": [r.strip() for r in msg.get("X-RcptTo", "").split(",") if r.strip()],
            "from": msg.get("From", ""), "to": msg.get("To", ""), "subject": msg.get("Subject", ""),
            "body": "", "attachments": []}
    for part in msg.walk():
        if part.is_multipart():
            continue
        data = part.get_payload(decode=True) or b""
        if part.get_filename() is not None:
            mail["attachments"].append({"fileName": part.get_filename(),
                                        "contentType": part.get_content_type(),
                                        "bytes": base64.b64encode(data).decode("ascii")})
        elif part.get_content_type() == "text/plain" and not mail["body"]:
            mail["body"] = data.decode(part.get_content_charset() or "ascii")
    out.append(mail)
print(json.dumps(out))
)PY";
} // namespace

quint16 SmtpServer::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

SmtpServer::SmtpServer()
{
    const quint16 port = freePort();
    const QString maildir = m_dir.filePath(QStringLiteral("maildir"));
    m_process.setProgram(kPython);
    m_process.setArguments({QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                            QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port),
                            QStringLiteral("-c"), QStringLiteral("aiosmtpd.handlers.Mailbox"),
                            maildir});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        m_error = QStringLiteral("cannot start aiosmtpd: %1").arg(m_process.errorString());
        return;
    }
    // Ready once it answers on the port.
    const QDeadlineTimer deadline(15'000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(500) && socket.waitForReadyRead(2000) &&
            socket.readAll().startsWith("220")) {
            socket.write("QUIT\r\n");
            socket.waitForBytesWritten(1000);
            m_port = port;
            return;
        }
        QThread::msleep(100);
    }
    m_error = QStringLiteral("aiosmtpd did not answer on port %1: %2")
                  .arg(port)
                  .arg(QString::fromUtf8(m_process.readAll()));
    stop();
}

SmtpServer::~SmtpServer()
{
    stop();
}

QString SmtpServer::url() const
{
    return QStringLiteral("smtp://127.0.0.1:%1").arg(m_port);
}

void SmtpServer::stop()
{
    stopServerProcess(m_process);
    m_port = 0;
}

QList<ReceivedMail> SmtpServer::messages()
{
    QList<ReceivedMail> mails;
    QProcess dump;
    dump.start(kPython, {QStringLiteral("-c"), QString::fromUtf8(kDumpScript),
                         m_dir.filePath(QStringLiteral("maildir"))});
    if (!dump.waitForFinished(30'000) || dump.exitCode() != 0) {
        m_error = QStringLiteral("reading the mailbox failed: %1")
                      .arg(QString::fromUtf8(dump.readAllStandardError()));
        return mails;
    }
    const QJsonArray all = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue& value : all) {
        const QJsonObject o = value.toObject();
        ReceivedMail mail;
        mail.envelopeSender = o[u"envelopeSender"].toString();
        for (const QJsonValue& r : o[u"envelopeRecipients"].toArray())
            mail.envelopeRecipients.append(r.toString());
        mail.from = o[u"from"].toString();
        mail.to = o[u"to"].toString();
        mail.subject = o[u"subject"].toString();
        mail.body = o[u"body"].toString();
        for (const QJsonValue& a : o[u"attachments"].toArray()) {
            const QJsonObject ao = a.toObject();
            mail.attachments.append({ao[u"fileName"].toString(), ao[u"contentType"].toString(),
                                     QByteArray::fromBase64(ao[u"bytes"].toString().toLatin1())});
        }
        mails.append(mail);
    }
    return mails;
}

} // namespace kestro::test
