/*
 * Runs a Python SMTP server as a child process and reads back the mail it stored. The constructor
 * starts the serving script and waits for the line that names its port; m_port stays 0 until then
 * and doubles as the running flag. The server and messages() share only the maildir folder: a
 * second, short-lived Python process turns the maildir into JSON, which is then mapped to
 * ReceivedMail. Mail can therefore still be read after stop().
 */
#include "support/SmtpServer.h"

#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestro::test {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

// Serves SMTP as "python3 -m aiosmtpd -n -c aiosmtpd.handlers.Mailbox MAILDIR" does, on a
// loopback port the system picks (port 0), which it prints once it listens.
const char* const kServeScript = R"PY(
import asyncio, signal, socket, sys
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP
sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
sock.bind(("127.0.0.1", 0))
sock.listen(128)
handler = Mailbox(sys.argv[1])
loop = asyncio.new_event_loop()
asyncio.set_event_loop(loop)
loop.run_until_complete(loop.create_server(
    lambda: SMTP(handler, data_size_limit=None, enable_SMTPUTF8=False), sock=sock))
loop.add_signal_handler(signal.SIGTERM, loop.stop)
print("listening on %d" % sock.getsockname()[1], flush=True)
loop.run_forever()
)PY";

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

SmtpServer::SmtpServer()
{
    const QString maildir = m_dir.filePath(QStringLiteral("maildir"));
    m_process.setProgram(kPython);
    m_process.setArguments({QStringLiteral("-c"), QString::fromUtf8(kServeScript), maildir});
    // Puts Python's error output in the same stream, so a traceback, say for a missing aiosmtpd,
    // ends up in m_error.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        m_error = QStringLiteral("cannot start aiosmtpd: %1").arg(m_process.errorString());
        return;
    }
    // The server binds port 0 itself and says which port it got once it listens.
    static const QRegularExpression listening(QStringLiteral("^listening on (\\d+)$"));
    QByteArray output;
    const QDeadlineTimer deadline(15'000);
    // Ends at the port line, after 15 s, or as soon as the script exits, so a script that fails at
    // once does not cost the full wait.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // Only complete lines are taken. Half of "listening on 54321" could otherwise match as
        // port 54; it stays buffered until its newline arrives.
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            // Lines other than the expected one are kept for the error message.
            output += line;
            const auto match = listening.match(QString::fromUtf8(line).trimmed());
            if (match.hasMatch()) {
                m_port = static_cast<quint16>(match.captured(1).toUInt());
                return;
            }
        }
        // Waits at most 200 ms at a time, so the deadline and the process state are looked at
        // again regularly.
        m_process.waitForReadyRead(200);
    }
    // Built before stop(), while what the script printed, including an unfinished last line, can
    // still be read.
    m_error = QStringLiteral("aiosmtpd did not say where it listens: %1")
                  .arg(QString::fromUtf8(output + m_process.readAll()));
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
    // The script handles SIGTERM by leaving its event loop, and installs that handler before it
    // prints the port, so a server that came up can end without being killed.
    stopServerProcess(m_process);
    // Makes isRunning() false; url() would then name port 0, so take the URL while the server
    // runs.
    m_port = 0;
}

// Reads the whole maildir anew on each call and removes nothing, so earlier messages come back
// too. The envelope fields come from the X-MailFrom and X-RcptTo headers that the Mailbox handler
// adds, and may differ from From and To.
QList<ReceivedMail> SmtpServer::messages()
{
    QList<ReceivedMail> mails;
    QProcess dump;
    dump.start(kPython, {QStringLiteral("-c"), QString::fromUtf8(kDumpScript),
                         m_dir.filePath(QStringLiteral("maildir"))});
    // Also false when Python could not be started. The script opens the maildir with create=False,
    // so a missing one is an error here and not an empty mailbox.
    if (!dump.waitForFinished(30'000) || dump.exitCode() != 0) {
        m_error = QStringLiteral("reading the mailbox failed: %1")
                      .arg(QString::fromUtf8(dump.readAllStandardError()));
        return mails;
    }
    // Output that is not a JSON array becomes an empty array, and so an empty list.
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
            // JSON cannot carry raw bytes, so the script sends attachments as base64: "SGk="
            // becomes the two bytes "Hi".
            mail.attachments.append({ao[u"fileName"].toString(), ao[u"contentType"].toString(),
                                     QByteArray::fromBase64(ao[u"bytes"].toString().toLatin1())});
        }
        mails.append(mail);
    }
    return mails;
}

} // namespace kestro::test
