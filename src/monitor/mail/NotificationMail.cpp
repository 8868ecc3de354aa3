/*
 * Writes the checked event rows to a report file, asks for an email address and sends the file
 * there as an attachment. sendNotificationMail runs the whole sequence, handing only the transfer
 * to a worker, while reportFileName, reportLine and reportText supply the file's name and content.
 * Standard exceptions thrown on the way end in a message to the operator instead of reaching the
 * caller.
 */
#include "monitor/mail/NotificationMail.h"

#include "monitor/details/Latin1File.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/mail/MailAddress.h"
#include "monitor/mail/SmtpMailer.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/Wait.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>

namespace kestro::monitor {

namespace {
const QString kServerMissing = QStringLiteral(
    "Mail could not be sent. Please check that you have SMTP server running on your machine.");

// Id to Error Code: every column but the error description.
constexpr int kReportedColumns = 7;
} // namespace

// The name carries the moment to the second: 5 March 2024, 14:07:09 gives C&R050324140709.log. Two
// reports within the same second get the same name.
QString reportFileName(const QDateTime& moment)
{
    return QStringLiteral("C&R") + moment.toString(QStringLiteral("ddMMyyHHmmss")) +
           QStringLiteral(".log");
}

QString reportLine(const QStringList& cells)
{
    QStringList fields;
    // value() yields an empty string past the end of the list, so a short row still gives seven
    // fields: the cells 12 and A become "Event 12 A" followed by five blanks.
    for (int column = 0; column < kReportedColumns; ++column)
        fields.append(cells.value(column));
    return QStringLiteral("Event ") + fields.join(QLatin1Char(' '));
}

QString reportText(const QList<ReportRow>& rows)
{
    QString text;
    for (const ReportRow& row : rows) {
        if (row.checked)
            text += reportLine(row.cells) + QStringLiteral("\r\n");
    }
    return text;
}

void sendNotificationMail(const QList<ReportRow>& rows)
{
    try {
        SmtpMailer mailer;
        const QString path = QDir(outputFolder()).filePath(reportFileName(Clock::now()));
        clearReadOnly(path);
        // An empty list ends quietly, before a report is written or a message shown.
        if (rows.isEmpty())
            return;

        writePrivateLatin1File(path, reportText(rows));
        // Without a checked row the report is empty, so the file just written is removed again.
        if (std::none_of(rows.begin(), rows.end(), [](const ReportRow& r) { return r.checked; })) {
            QFile::remove(path);
            showMessage(QStringLiteral("Please select events to be mailed"));
            return;
        }

        // A cancelled prompt becomes an empty string and gets the same message as a blank entry.
        const QString address = prompter()
                                    .input(QStringLiteral("Please enter email id"),
                                           QStringLiteral("Enter e-mail id"), QString())
                                    .value_or(QString())
                                    .trimmed();
        if (address.isEmpty()) {
            showMessage(QStringLiteral("You must enter an email id"));
        } else if (!isPlausibleMailAddress(address)) {
            showMessage(QStringLiteral("\"%1\" is not an email id. Please enter one address such "
                                       "as name@example.com, without a name or blanks.")
                            .arg(address.simplified()));
        } else {
            const QString server = settings().smtpServer;
            const MailMessage message{address, address, QStringLiteral("Report from Broker"),
                                      QStringLiteral("Please find the report attached for interface ") +
                                          appState().interfaceName,
                                      path};
            // The transfer runs on a worker with a mail handle of its own while the operator
            // waits, with a Cancel; the server is named without its user part.
            runWhileWaiting<bool>(
                QStringLiteral("the mail server %1")
                    .arg(QUrl(server).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath)),
                [server, message] {
                    SmtpMailer().send(server, message);
                    return true;
                });
            showMessage(QStringLiteral("Mail sent successfully!"));
        }
        QFile::remove(path);
    } catch (const MailServerUnavailable&) {
        // Handlers are tried in order; this one stands first so that an unavailable server gets
        // the fixed text instead of going through showFailure.
        showMessage(kServerMissing);
    } catch (const std::exception& failure) {
        showFailure(failure);
    }
}

} // namespace kestro::monitor
