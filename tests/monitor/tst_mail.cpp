/*
 * Follows the mailing of checked event rows from the list, through the address prompt and the
 * report file, to the mail as a test server received it. The scripted prompter takes the place of
 * the dialogs: answers are queued before the call, prompts and messages are read after it. Server,
 * output folder and fixed clock serve the whole run, while init() sets the server address and
 * interface name again for each test. The server keeps its mails between tests, so tests compare
 * with a count taken just before sending. A report file is gone after a successful or abandoned
 * sending but stays after a failed one, so cleanup() deletes what is left.
 */
#include "monitor/details/OutputFolder.h"
#include "monitor/gui/EventListDetails.h"
#include "monitor/gui/frmEventViewer.h"
#include "monitor/mail/MailAddress.h"
#include "monitor/mail/NotificationMail.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "support/EventDb.h"
#include "support/Ports.h"
#include "support/ScriptedPrompter.h"
#include "support/SmtpServer.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using kestro::test::child;

using namespace kestro;
using namespace kestro::monitor;

namespace {
const QString kServerMissing = QStringLiteral(
    "Mail could not be sent. Please check that you have SMTP server running on your machine.");
const QString kAddress = QStringLiteral("operator@example.com");

// Four rows of an upload view; a row is checked when its id is listed.
QList<ReportRow> uploadRows(const QStringList& checkedIds)
{
    QList<ReportRow> rows;
    // Each row has eight cells, of which the report takes the first seven: "failed" and "timeout"
    // do not appear in the lines mailArrivesWhole() expects.
    const QList<QStringList> texts = {
        {"101", "Receipts", "17.12.2026 09:12", "Error", "<Receipt/>", "Data", "E17", "failed"},
        {"102", "Receipts", "17.12.2026 09:13", "Success", "<Receipt/>", "-", "-", "-"},
        {"103", "MaterialIssue", "17.12.2026 09:20", "Open", "<Issue>\u20ac 5</Issue>", "-", "-",
         "-"},
        {"104", "HoursAccounting", "17.12.2026 10:01", "Error", "-", "Conn", "E2", "timeout"},
    };
    for (const QStringList& cells : texts)
        rows.append({checkedIds.contains(cells.first()), cells});
    return rows;
}
} // namespace

class tst_Mail : public QObject {
    Q_OBJECT

private:
    QStringList reportFiles() const
    {
        // The pattern leaves the time stamp in the name open, so a report written at an unexpected
        // time is found too.
        return QDir(m_dir.path()).entryList({QStringLiteral("C&R*.log")}, QDir::Files);
    }

    // Deleted with its content when the test object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<test::SmtpServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<test::SmtpServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
        // This override and the fixed clock outlast a single test, so cleanupTestCase() takes both
        // back.
        overrideOutputFolderForTesting(m_dir.path());
        // The report's name is built from this time: 17.12.2026 10:40:00 gives
        // C&R171226104000.log, day first and with a two-digit year.
        Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(10, 40, 0)));
    }
    void cleanupTestCase()
    {
        Clock::reset();
        overrideOutputFolderForTesting({});
        m_server.reset();
    }
    void init()
    {
        // Some tests point smtpServer elsewhere and one changes interfaceName. Setting both here
        // keeps the tests independent of their order.
        settings().smtpServer = m_server->url();
        appState().interfaceName = QStringLiteral("Fidaware");
    }
    void cleanup()
    {
        // Under the fixed clock each report gets the same name, so one left by a failed sending
        // would be taken for the next test's.
        for (const QString& name : reportFiles())
            QFile::remove(QDir(m_dir.path()).filePath(name));
    }

    // Three checked rows of the list reach the mail server as a three-line report, sent from and
    // to the entered address.
    void mailArrivesWhole()
    {
        test::ScriptedPrompter prompts;
        // The blanks around the address must be gone before it is used: envelope and headers below
        // have it without them.
        prompts.queueInput(QStringLiteral("  ") + kAddress + QStringLiteral(" "));
        QTreeWidget list;
        list.setColumnCount(8);
        // No row is marked in the data itself. The check states are set on the items, because
        // gui::reportRows() has to read them from the list.
        for (const ReportRow& row : uploadRows({})) {
            auto* item = new QTreeWidgetItem(row.cells);
            // Row 102 stays unchecked between checked ones, so the report must skip it and keep
            // the order of the rest.
            const bool checked = row.cells.first() != u"102";
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            list.addTopLevelItem(item);
        }
        const int before = m_server->messages().size();

        sendNotificationMail(gui::reportRows(list));

        QCOMPARE(prompts.inputPrompts, QStringList{QStringLiteral("Please enter email id")});
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Mail sent successfully!")});
        const QList<test::ReceivedMail> mails = m_server->messages();
        QCOMPARE(mails.size(), before + 1);
        const test::ReceivedMail& mail = mails.last();
        // The envelope has the bare address, while the From and To headers have it in angle
        // brackets.
        QCOMPARE(mail.envelopeSender, kAddress);
        QCOMPARE(mail.envelopeRecipients, QStringList{kAddress});
        QCOMPARE(mail.from, QStringLiteral("<operator@example.com>"));
        QCOMPARE(mail.to, QStringLiteral("<operator@example.com>"));
        QCOMPARE(mail.subject, QStringLiteral("Report from Broker"));
        QCOMPARE(mail.body,
                 QStringLiteral("Please find the report attached for interface Fidaware"));
        QCOMPARE(mail.attachments.size(), 1);
        QCOMPARE(mail.attachments.first().fileName, QStringLiteral("C&R171226104000.log"));
        // One line per checked row, the cells parted by single blanks and the line ended by CR LF.
        // The euro sign, U+20AC, is written as the character reference &#8364;, since hexadecimal
        // 20AC is 8364, so the attachment is plain ASCII.
        QCOMPARE(
            mail.attachments.first().bytes,
            QByteArray(
                "Event 101 Receipts 17.12.2026 09:12 Error <Receipt/> Data E17\r\n"
                "Event 103 MaterialIssue 17.12.2026 09:20 Open <Issue>&#8364; 5</Issue> - -\r\n"
                "Event 104 HoursAccounting 17.12.2026 10:01 Error - Conn E2\r\n"));
        QCOMPARE(reportFiles(), QStringList());
    }

    // The viewer's button mails the rows checked in its list.
    void viewerButtonMailsCheckedRows()
    {
        test::EventDb db;
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        db.fillEvents(1, 4, QStringLiteral("RESAX"), QDate(2026, 12, 17));
        const QString connection = db.connectionString();
        // Has to be set before the viewer is constructed, because the list is expected to be
        // filled right afterwards. The lambda holds its own copy of the string.
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        appState().interfaceName = QStringLiteral("Resax");
        test::ScriptedPrompter prompts;
        prompts.queueInput(kAddress);
        gui::frmEventViewer viewer;
        QTreeWidget* list = viewer.eventList();
        QCOMPARE(list->topLevelItemCount(), 4); // 4, 3, 2, 1
        // The newest event comes first, so positions 0, 1 and 3 are the ids 4, 3 and 1. Id 2 stays
        // unchecked and must be missing from the report.
        for (const int row : {0, 1, 3})
            list->topLevelItem(row)->setCheckState(0, Qt::Checked);
        const int before = m_server->messages().size();

        // click() runs the connected handler before it returns, so the results can be read at once
        // without waiting.
        child<QPushButton>(viewer, "cmdNotifyMail")->click();

        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Mail sent successfully!")});
        const QList<test::ReceivedMail> mails = m_server->messages();
        QCOMPARE(mails.size(), before + 1);
        QCOMPARE(mails.last().body,
                 QStringLiteral("Please find the report attached for interface Resax"));
        QCOMPARE(mails.last().attachments.size(), 1);
        const QList<QByteArray> lines = mails.last().attachments.first().bytes.split('\n');
        QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last break
        QVERIFY2(lines[0].startsWith("Event 4 RESAX "), lines[0].constData());
        QVERIFY2(lines[1].startsWith("Event 3 RESAX "), lines[1].constData());
        QVERIFY2(lines[2].startsWith("Event 1 RESAX "), lines[2].constData());
        // Splitting at the line feed leaves the carriage return of the CR LF at the end of each
        // line.
        QVERIFY(lines[2].endsWith("\r"));
        QCOMPARE(reportFiles(), QStringList());
    }

    // Every way to end before sending leaves no report file and sends nothing.
    void nothingSent_data()
    {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QVariant>("input"); // null: the box is cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        const QString refused = QStringLiteral("is not an email id");
        const QStringList some{QStringLiteral("101")};
        // An empty list ends without a word, while rows of which none is checked bring a message.
        // In both cases the address is not asked for.
        QTest::newRow("no rows") << QStringList() << false << QVariant() << QString() << false;
        QTest::newRow("none checked")
            << QStringList() << true << QVariant() << "Please select events to be mailed" << false;
        QTest::newRow("cancelled")
            << some << true << QVariant() << "You must enter an email id" << true;
        QTest::newRow("blank") << some << true << QVariant(QStringLiteral("   "))
                               << "You must enter an email id" << true;
        // The whole input must be refused. Cutting it at the line break would leave a valid
        // address and send the mail to it.
        QTest::newRow("extra header")
            << some << true << QVariant(QStringLiteral("a@example.com\r\nBcc: b@example.com"))
            << refused << true;
        // The report goes to exactly one address, so a list is refused even though each part would
        // pass alone.
        QTest::newRow("two recipients")
            << some << true << QVariant(QStringLiteral("a@example.com,b@example.com")) << refused
            << true;
        QTest::newRow("name and address")
            << some << true << QVariant(QStringLiteral("Ops <a@example.com>")) << refused << true;
        QTest::newRow("no at") << some << true << QVariant(QStringLiteral("operator")) << refused
                               << true;
    }
    void nothingSent()
    {
        QFETCH(QStringList, checked);
        QFETCH(bool, rows);
        QFETCH(QVariant, input);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        test::ScriptedPrompter prompts;
        // An invalid QVariant becomes an empty optional, the cancelled box, while the three blanks
        // are an answer that was given. Both must end in the same message. Where asked is false,
        // the queued answer is not used.
        prompts.queueInput(input.isValid() ? std::optional<QString>(input.toString())
                                           : std::nullopt);
        const int before = m_server->messages().size();

        sendNotificationMail(rows ? uploadRows(checked) : QList<ReportRow>());

        // Tells whether the sending ended before or after the address prompt, which the message
        // alone would not show.
        QCOMPARE(prompts.inputPrompts.size(), asked ? 1 : 0);
        if (message.isEmpty()) {
            QCOMPARE(prompts.texts(), QStringList());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages.first().text.contains(message),
                     qPrintable(prompts.messages.first().text));
            QCOMPARE(prompts.messages.first().title, QStringLiteral("Velk"));
        }
        QCOMPARE(m_server->messages().size(), before);
        QCOMPARE(reportFiles(), QStringList());
    }

    void refusedServer()
    {
        test::ScriptedPrompter prompts;
        prompts.queueInput(kAddress);
        const test::RefusingPort refusing;
        QVERIFY(refusing.port() != 0);
        // A refused connection is told with the fixed text in kServerMissing. Other failures show
        // their own description, as the next test checks.
        settings().smtpServer = QStringLiteral("smtp://127.0.0.1:%1").arg(refusing.port());

        sendNotificationMail(uploadRows({QStringLiteral("104")}));

        QCOMPARE(prompts.texts(), QStringList{kServerMissing});
        // As after any failure, the report stays for the operator to send another way.
        QCOMPARE(reportFiles(), QStringList{QStringLiteral("C&R171226104000.log")});
    }

    void otherFailureShowsItsDescription()
    {
        test::ScriptedPrompter prompts;
        prompts.queueInput(kAddress);
        // The host is the test server's, but the scheme is not one for mail, which gives a failure
        // other than a refused connection. The message has to name the scheme.
        settings().smtpServer = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());

        sendNotificationMail(uploadRows({QStringLiteral("101")}));

        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().text.contains(u"http"),
                 qPrintable(prompts.messages.first().text));
    }

    // A step of preparing the transfer that the mail library refuses (here a server address
    // beyond its length limit) is told, and nothing is sent; the report stays, 0600.
    void refusedPreparationIsTold()
    {
        test::ScriptedPrompter prompts;
        prompts.queueInput(kAddress);
        settings().smtpServer = QStringLiteral("smtp://127.0.0.1/") + QString(9'000'000, u'a');
        const int before = m_server->messages().size();

        sendNotificationMail(uploadRows({QStringLiteral("101")}));

        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().text.startsWith(
                     QLatin1String("The mail could not be prepared (server address)")),
                 qPrintable(prompts.messages.first().text));
        QCOMPARE(m_server->messages().size(), before);
        const QString report = QDir(m_dir.path()).filePath(QStringLiteral("C&R171226104000.log"));
        // Qt reports the owner's rights twice when the file belongs to the current user, as Owner
        // and as User flags. 0600 therefore gives these four flags, and any right for group or
        // others would make the comparison fail.
        QCOMPARE(QFile::permissions(report),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void plausibleAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plausible");
        // The addresses are judged exactly as they stand here, so the line break at the end of one
        // row makes it implausible. Blanks typed around an address are removed before they could
        // matter in sendNotificationMail().
        QTest::newRow("plain") << "operator@example.com" << true;
        QTest::newRow("dots, plus and quote") << "o'brien.ops+kestro@mail.example.co.uk" << true;
        // The domain needs no dot, so a bare host name passes, whereas an empty label between two
        // dots does not.
        QTest::newRow("host only") << "ops@mailhost" << true;
        QTest::newRow("two at") << "a@b@example.com" << false;
        QTest::newRow("blank inside") << "a b@example.com" << false;
        QTest::newRow("line break at end") << "a@example.com\n" << false;
        QTest::newRow("semicolon list") << "a@example.com;b@example.com" << false;
        QTest::newRow("angle brackets") << "<a@example.com>" << false;
        QTest::newRow("leading dot") << ".a@example.com" << false;
        QTest::newRow("double dot") << "a..b@example.com" << false;
        QTest::newRow("empty local part") << "@example.com" << false;
        QTest::newRow("hyphen label") << "a@-example.com" << false;
        QTest::newRow("empty label") << "a@example..com" << false;
        // One character more than the 64 that the mail standard allows before the at sign.
        QTest::newRow("local part too long")
            << QString(65, QLatin1Char('a')) + "@example.com" << false;
    }
    void plausibleAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, plausible);
        QCOMPARE(isPlausibleMailAddress(address), plausible);
    }
};

KESTRO_GUI_TEST_MAIN(tst_Mail)
#include "tst_mail.moc"
