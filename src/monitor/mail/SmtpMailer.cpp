/*
 * Builds a plain-text mail with one attached file and sends it over SMTP with libcurl. An
 * SmtpMailer owns one curl handle for its lifetime; send builds the envelope, headers and MIME
 * parts, sets the options and then blocks in one perform until the exchange is over. What libcurl
 * only borrows lives inside send, so the handle is reset before send ends. Errors leave as
 * exceptions: MailServerUnavailable where no server or library can be had, Failure for the rest.
 */
#include "monitor/mail/SmtpMailer.h"

#include "base/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>
#include <mutex>

namespace kestro::monitor {

namespace {
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTransferTimeoutSeconds = 120;

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

void append(ListPtr& list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw Failure(QStringLiteral("Out of memory while preparing the mail."));
    // For a list that has entries libcurl returns the same head it was given, and reset with the
    // pointer already held would free it, so the list is released first. When the append fails,
    // list still owns the old entries.
    list.release();
    list.reset(grown);
}

// The failures that mean there is no mail server to talk to.
bool serverUnavailable(CURLcode code)
{
    // Other codes, such as a refused login, mean that a server did answer; they end in a plain
    // Failure.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: // no greeting, or a greeting that refuses service
        return true;
    default:
        return false;
    }
}

// A step of preparing the transfer that the mail library refused: nothing is sent then.
void check(CURLcode code, const char* step)
{
    if (code != CURLE_OK)
        throw Failure(QStringLiteral("The mail could not be prepared (%1): %2")
                          .arg(QLatin1String(step), QString::fromUtf8(curl_easy_strerror(code))));
}

// The value goes through C varargs unconverted, so it must have the very type libcurl expects:
// long for numbers, hence the long constants and 1L.
template <typename Value> void setOption(CURL* curl, CURLoption option, Value value, const char* name)
{
    check(curl_easy_setopt(curl, option, value), name);
}

curl_mimepart* addPart(curl_mime* mime)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    if (!part)
        throw Failure(QStringLiteral("Out of memory while preparing the mail."));
    return part;
}

QByteArray envelopeAddress(const QString& address)
{
    return '<' + address.toUtf8() + '>';
}

QByteArray mailDate()
{
    // This format has English month names whatever the locale: 17 Dec 2026 10:40:00 +0100.
    return Clock::now().toString(Qt::RFC2822Date).toUtf8();
}
} // namespace

struct SmtpMailer::Handle {
    CURL* curl = nullptr;
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

SmtpMailer::SmtpMailer() : m_handle(std::make_unique<Handle>())
{
    static std::once_flag initialised;
    static CURLcode initCode = CURLE_OK;
    // Runs once for the process and the result is kept: after a failure, later constructors throw
    // without another try.
    std::call_once(initialised, [] { initCode = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initCode == CURLE_OK)
        m_handle->curl = curl_easy_init();
    if (!m_handle->curl)
        throw MailServerUnavailable(QStringLiteral("The mail library could not be started."));
}

SmtpMailer::~SmtpMailer() = default;

void SmtpMailer::send(const QString& serverUrl, const MailMessage& message)
{
    CURL* curl = m_handle->curl;
    // Clears the options only; live connections stay with the handle, so a later send to the same
    // server can reuse one.
    curl_easy_reset(curl);
    // Starts empty, so that empty text after the transfer means libcurl gave no detail and the
    // code's general text is used.
    char errorText[CURL_ERROR_SIZE] = {};

    ListPtr recipients;
    append(recipients, envelopeAddress(message.recipient));
    ListPtr headers;
    append(headers, "Date: " + mailDate());
    append(headers, "From: " + envelopeAddress(message.sender));
    append(headers, "To: " + envelopeAddress(message.recipient));
    append(headers, "Subject: " + message.subject.toUtf8());

    MimePtr mime(curl_mime_init(curl));
    if (!mime)
        throw Failure(QStringLiteral("Out of memory while preparing the mail."));
    // However this call ends, the handle lets go of the buffer and the parts before they go.
    const struct ResetOnExit {
        CURL* curl;
        // Locals are destroyed in reverse order, so this object must stay declared below
        // errorText, both lists and mime.
        ~ResetOnExit() { curl_easy_reset(curl); }
    } resetOnExit{curl};
    curl_mimepart* body = addPart(mime.get());
    const QByteArray bodyText = message.body.toUtf8();
    check(curl_mime_data(body, bodyText.constData(), static_cast<size_t>(bodyText.size())),
          "message body");
    check(curl_mime_type(body, "text/plain; charset=utf-8"), "body type");
    check(curl_mime_encoder(body, "quoted-printable"), "body encoding");

    curl_mimepart* attachment = addPart(mime.get());
    const QByteArray path = QFile::encodeName(message.attachmentPath);
    if (curl_mime_filedata(attachment, path.constData()) != CURLE_OK)
        throw Failure(
            QStringLiteral("The file %1 could not be attached.").arg(message.attachmentPath));
    check(curl_mime_filename(attachment,
                             QFileInfo(message.attachmentPath).fileName().toUtf8().constData()),
          "attachment name");
    // A label only: the bytes are sent unconverted, so the file must already be in ISO-8859-1.
    check(curl_mime_type(attachment, "text/plain; charset=ISO-8859-1"), "attachment type");
    check(curl_mime_encoder(attachment, "base64"), "attachment encoding");

    const QByteArray url = serverUrl.toUtf8();
    const QByteArray sender = envelopeAddress(message.sender);
    // The error buffer first, so that the options after it can describe their failures too.
    setOption(curl, CURLOPT_ERRORBUFFER, errorText, "error buffer");
    setOption(curl, CURLOPT_URL, url.constData(), "server address");
    setOption(curl, CURLOPT_MAIL_FROM, sender.constData(), "sender");
    // Strings are copied by libcurl, but of the lists and the MIME tree it keeps only the
    // pointers, so they must outlive the perform.
    setOption(curl, CURLOPT_MAIL_RCPT, recipients.get(), "recipient");
    setOption(curl, CURLOPT_HTTPHEADER, headers.get(), "headers");
    setOption(curl, CURLOPT_MIMEPOST, mime.get(), "message");
    setOption(curl, CURLOPT_NOSIGNAL, 1L, "no signals");
    setOption(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds, "connect time-out");
    setOption(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds, "transfer time-out");
    setOption(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps", "protocols");

    const CURLcode code = curl_easy_perform(curl);
    const QString errorDescription = QString::fromUtf8(errorText);
    if (code == CURLE_OK)
        return;
    const QString description = !errorDescription.isEmpty()
                                    ? errorDescription
                                    : QString::fromUtf8(curl_easy_strerror(code));
    if (serverUnavailable(code))
        throw MailServerUnavailable(description);
    throw Failure(description);
}

} // namespace kestro::monitor
