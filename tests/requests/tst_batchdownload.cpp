/*
 * Drives the batch download form through its own boxes and buttons against a development broker
 * and checks what arrives there. Before each data row init() starts a broker and resets the shared
 * application state; open() then sets the interface name and shows one frame of the form. A test
 * fills boxes by name or with the defaults button, clicks, and looks at up to three results: the
 * messages the prompter recorded, the statements the broker received, and the stored parameters
 * read back over a second connection. Tests that look at messages create their prompter before the
 * click.
 */
#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "requests/gui/frmBatchDownload.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/GuiTestMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kestro;
using namespace kestro::gui;

namespace {
// These texts are compared with what the form shows, so a change of wording in the form has to be
// repeated here.
const QString postedOk = QStringLiteral("Request for batch download posted successfully!");
const QString postFailed = QStringLiteral("Batch download failed, please try again!");
const QString missing = QStringLiteral("Please enter all the parameters.");

// Object names of one frame and its three buttons, so that the data-driven tests can run the same
// steps on any frame.
struct FrameButtons {
    QString frame;
    QString batch;
    QString defaults;
    QString clear;
};

// Any name not matched above the last return gets the planning data buttons, so a new frame needs
// its own branch before it.
FrameButtons buttonsOf(const QString& frame)
{
    if (frame == QLatin1String("frGeneral"))
        return {frame, "cmdGenBatch", "cmdGenDefault", "cmdGenClear"};
    if (frame == QLatin1String("frItems"))
        return {frame, "cmdItemsBatch", "cmdItemsDefault", "cmdItemsClear"};
    if (frame == QLatin1String("frInboundOutbound"))
        return {frame, "cmdIOBatch", "cmdIODefault", "cmdIOClear"};
    // The default button is spelled cmdMpsDefault, unlike its two neighbours. findChild() compares
    // object names case-sensitively, so the spelling has to stay.
    if (frame == QLatin1String("frMPS"))
        return {frame, "cmdMPSBatch", "cmdMpsDefault", "cmdMPSClear"};
    return {frame, "cmdPlBatch", "cmdPlDefault", "cmdPlClear"};
}

// "name=value" pairs; the value is everything after the first "=".
void type(frmBatchDownload& form, const QStringList& entries)
{
    for (const QString& entry : entries) {
        // Blanks around the value are kept, because several rows test the trimming: "txtGenTo=
        // P900 " gives the box txtGenTo and the text "  P900 ".
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        QLineEdit* box = form.box(entry.left(eq));
        // Stops on an unknown box name before the pointer is used, with the whole entry as the
        // failure text.
        QVERIFY2(box, qPrintable(entry));
        box->setText(entry.mid(eq + 1));
    }
}

// Callers check messages and statements right after this returns, so they rely on the form
// finishing its work inside click(). A disabled button ignores click(), which then shows up as a
// missing message or statement.
void click(QWidget& form, const QString& button)
{
    auto* b = form.findChild<QPushButton*>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}
} // namespace

// Qt Test calls init() and cleanup() around each data row, so no row sees the form, broker or
// application state of the one before.
class BatchDownloadTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::DevBroker> m_broker;
    std::unique_ptr<frmBatchDownload> m_form;

    // The returned reference belongs to m_form and is valid until the next open() or cleanup().
    // The interface name is set before the form is built, so the form finds it whether it reads
    // the name on construction or on a later click.
    frmBatchDownload& open(const QString& frame, qint16 listTask, const QString& interfaceName)
    {
        appState().interfaceName = interfaceName;
        m_form = std::make_unique<frmBatchDownload>();
        m_form->applyMode({frame, std::nullopt, std::nullopt, listTask, QStringLiteral("of Test"),
                           QStringLiteral("Download Test")});
        m_form->show();
        return *m_form;
    }

    // What the broker keeps as the list task's parameters, asked over a connection of our own.
    QString storedParameters(qint16 listTask)
    {
        QString folder;
        // The call is made for the folder it fills in, the prefix of the broker variable's name;
        // the start statement it returns is not needed here.
        broker::listTaskStatements(listTask, folder);
        const ApplicationState& state = appState();
        // Uses the address and login in the application state, so it works only while the test has
        // left them filled in and the broker is running.
        broker::BrokerConnection connection = broker::openBrokerConnection(
            state.brokerAddress(), state.brokerUserId, state.brokerPassword);
        return connection.runStatement(folder + QStringLiteral("gvListParams.get"));
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<test::DevBroker>();
        // A failure here makes Qt Test skip the test function, so a broker that did not start is
        // reported with its own error text and not as a form failure.
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        // The state is global and tests change it, for example by clearing the password. The reset
        // has to come before applyToState(), or it would wipe the broker settings put there.
        appState() = ApplicationState{};
        appState().location = QStringLiteral("Sweden");
        m_broker->applyToState();
        Clock::reset();
    }
    void cleanup()
    {
        // The form goes first, so the broker is still there while the form is being destroyed.
        m_form.reset();
        m_broker.reset();
        // Undoes the fixed time set by the MPS test, even when that test stopped at a failed
        // check.
        Clock::reset();
    }

    void parameterTextReachesTheBroker_data()
    {
        // Each row streams its values in the order of these columns. Qt Test turns the plain
        // string literals into QString for the QString columns.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("listTask");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("general: empty From kept, blanks trimmed")
            << "frGeneral" << 4 << "Fidaware"
            << QStringList{"txtGenFrom=", "txtGenTo=  P900 ", "txtGenSentTo= 1"} << ";P900;1";
        // Three blanks are not an empty text, so the required check passes; trimming comes
        // afterwards and leaves nothing between the semicolons. The empty Sent To is accepted as
        // well, giving "P1;;".
        QTest::newRow("general: a box of blanks passes and is posted empty")
            << "frGeneral" << 4 << "fidaware"
            << QStringList{"txtGenFrom=P1", "txtGenTo=   ", "txtGenSentTo="} << "P1;;";
        // General data carries no source letter at the end under ESCON, unlike the items rows
        // below.
        QTest::newRow("general under ESCON")
            << "frGeneral" << 4 << "ESCON"
            << QStringList{"txtGenFrom=A", "txtGenTo=B", "txtGenSentTo=2"} << "A;B;2";
        // The boxes are typed with items first but posted with warehouses first: W01;W99, then two
        // empty item values, then 2 and the letter f for Fidaware.
        QTest::newRow("items: warehouses first, item range may be empty, source f")
            << "frItems" << 1 << "Fidaware"
            << QStringList{"txtFromItem=", "txtTOItem=", "txtFromWarehouse=W01",
                           "txtToWarehouse=W99", "txtSentToWMS=2"}
            << "W01;W99;;;2;f";
        // Here the From Warehouse is the empty one, so the text starts with a semicolon. The
        // interface name is written in lower case, and the closing letter is e.
        QTest::newRow("items under ESCON end with e")
            << "frItems" << 1 << "escon"
            << QStringList{"txtFromItem=I1", "txtTOItem=I9",
                           "txtFromWarehouse=", "txtToWarehouse=zzzzzz", "txtSentToWMS=1"}
            << ";zzzzzz;I1;I9;1;e";
        // The set boxes are typed near the end but posted third, right after the order range. The
        // empty Sent To leaves the text ending in a semicolon.
        QTest::newRow("inbound/outbound: sets before positions before sequences")
            << "frInboundOutbound" << 2 << "fidaware"
            << QStringList{"txtFromOrderOrigin=1", "txtToOrderOrigin=101", "txtFromOrder=O1",
                           "txtToOrder=O9",        "txtFromPosNo=P1",      "txtToPOSNo=P9",
                           "txtFromSeqNo=Q1",      "txtToSeqNo=Q9",        "txtFromSet=S1",
                           "txtToSet=S9",          "txtIBSentToWMS="}
            << "1;101;O1;O9;S1;S9;P1;P9;Q1;Q9;";
        // All five From boxes are empty, and each still keeps its place: origin gives ";7", and
        // every later pair adds an empty value and a 9 before the closing 1.
        QTest::newRow("outbound orders under ESCON")
            << "frInboundOutbound"
            << 3 << "escon" << QStringList{"txtFromOrderOrigin=", "txtToOrderOrigin=7",
                                           "txtFromOrder=",       "txtToOrder=9",
                                           "txtFromPosNo=",       "txtToPOSNo=9",
                                           "txtFromSeqNo=",       "txtToSeqNo=9",
                                           "txtFromSet=",         "txtToSet=9",
                                           "txtIBSentToWMS=1"}
            << ";7;;9;;9;;9;;9;1";
        // Dates are posted as the text typed, less the blanks before the first and after the
        // second.
        QTest::newRow("MPS") << "frMPS" << 6 << "fidaware"
                             << QStringList{"txtPlanCode=PC", "txtPlanLevel=2",
                                            "txtFromStartDate= 2024-03-05T00:00:00",
                                            "txtToEndDate=2024-03-05T23:59:59 "}
                             << "PC;2;2024-03-05T00:00:00;2024-03-05T23:59:59";
        // From Order is the one empty box here and shows as the two semicolons between 101 and O9.
        QTest::newRow("planning data")
            << "frPlanningData" << 7
            << "fidaware" << QStringList{"txtPlFromOrderOrigin=1", "txtPlToOrderOrigin=101",
                                         "txtplFromOrder=",        "txtPlToOrder=O9",
                                         "txtPlFromSeqNo=0",       "txtPlToSeqNo=9999",
                                         "txtPlSentToWMS=1"}
            << "1;101;;O9;0;9999;1";
        // Without the C++ escapes the first box holds a"b\c, and the second holds x, a tab and y,
        // which is posted as xy.
        QTest::newRow("quote and backslash arrive intact, tab dropped")
            << "frGeneral" << 4 << "fidaware"
            << QStringList{"txtGenFrom=a\"b\\c", "txtGenTo=x\ty", "txtGenSentTo=1"}
            << "a\"b\\c;xy;1";
    }
    void parameterTextReachesTheBroker()
    {
        QFETCH(QString, frame);
        QFETCH(int, listTask);
        QFETCH(QString, interfaceName);
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);
        test::ScriptedPrompter prompts;
        frmBatchDownload& form = open(frame, static_cast<qint16>(listTask), interfaceName);
        type(form, typed);
        click(form, buttonsOf(frame).batch);

        QCOMPARE(prompts.texts(), QStringList{postedOk});
        // Each outcome has its own icon: Warning for a posted request, Information for a missing
        // parameter, Error for a failed post.
        QCOMPARE(prompts.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QString folder;
        const QString start = broker::listTaskStatements(static_cast<qint16>(listTask), folder);
        // Copied before storedParameters() runs a statement of its own on the same broker, which
        // must not affect the count.
        const QStringList sent = m_broker->statements();
        // One post takes three statements. The parameters are set first, as the next test checks,
        // and the list task is started last, when its parameters are in place.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[2], start);
        // Reads the value back from the broker, so the expected text is the plain one, without the
        // escapes used on the way there.
        QCOMPARE(storedParameters(static_cast<qint16>(listTask)), expected);
    }

    // The statement itself carries the escaped text, exactly as the broker script syntax wants it.
    void typedQuoteAndBackslashAreEscapedInTheStatement()
    {
        test::ScriptedPrompter prompts;
        frmBatchDownload& form = open(QStringLiteral("frGeneral"), 4, QStringLiteral("fidaware"));
        type(form, {"txtGenFrom=say \"hi\"", "txtGenTo=C:\\dir", "txtGenSentTo=1"});
        click(form, QStringLiteral("cmdGenBatch"));
        QCOMPARE(prompts.texts(), QStringList{postedOk});
        QString folder;
        broker::listTaskStatements(4, folder);
        // Each quote gets a backslash in front and each backslash is doubled, so C:\dir travels as
        // C:\\dir. The blank before the closing parenthesis is part of the statement. value(0)
        // gives an empty string when nothing was sent, so the test fails by comparison.
        QCOMPARE(m_broker->statements().value(0),
                 folder + QStringLiteral("gvListParams.set(\"say \\\"hi\\\";C:\\\\dir;1\" )"));
    }

    void requiredBoxIsCheckedAsTyped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("emptied");
        QTest::newRow("general To") << "frGeneral"
                                    << "txtGenTo";
        QTest::newRow("items To Warehouse") << "frItems"
                                            << "txtToWarehouse";
        // Sent To WMS is required for items, whereas the general and inbound/outbound frames post
        // with theirs empty.
        QTest::newRow("items Sent To WMS") << "frItems"
                                           << "txtSentToWMS";
        QTest::newRow("inbound To Sequence No.") << "frInboundOutbound"
                                                 << "txtToSeqNo";
        QTest::newRow("inbound To Set") << "frInboundOutbound"
                                        << "txtToSet";
        QTest::newRow("MPS Plan Code") << "frMPS"
                                       << "txtPlanCode";
        QTest::newRow("MPS To End Date") << "frMPS"
                                         << "txtToEndDate";
        // The planning frame requires its From Order Origin and From Sequence No., while the
        // inbound/outbound frame accepts both of its own empty.
        QTest::newRow("planning From Order Origin") << "frPlanningData"
                                                    << "txtPlFromOrderOrigin";
        QTest::newRow("planning From Sequence No.") << "frPlanningData"
                                                    << "txtPlFromSeqNo";
    }
    void requiredBoxIsCheckedAsTyped()
    {
        QFETCH(QString, frame);
        QFETCH(QString, emptied);
        test::ScriptedPrompter prompts;
        // The same list task serves every frame, since the click is expected to stop before
        // anything is posted.
        frmBatchDownload& form = open(frame, 2, QStringLiteral("fidaware"));
        // hasFocus() is true only in the active window, so the focus check below needs this wait.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Defaults go in first, so the box emptied next is the one that stops the post. clear()
        // leaves it truly empty; blanks would pass the check.
        click(form, buttonsOf(frame).defaults);
        form.box(emptied)->clear();
        click(form, buttonsOf(frame).batch);

        QCOMPARE(prompts.texts(), QStringList{missing});
        QCOMPARE(prompts.messages[0].icon, MessageIcon::Information);
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QVERIFY(form.box(emptied)->hasFocus());
        QVERIFY(m_broker->statements().isEmpty());
        // The check comes before any connection, so the user is not asked for broker settings
        // while a box is still missing.
        QCOMPARE(prompts.connectionParameterWindows, 0);
    }

    void toSequenceDefaultByModeAndInterface_data()
    {
        QTest::addColumn<int>("listTask");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("expected");
        // Of these four combinations, only list task 2 outside ESCON gets the nine-digit default;
        // ESCON brings the same task down to 9999.
        QTest::newRow("inbound orders") << 2 << "Fidaware"
                                        << "999999999";
        QTest::newRow("outbound advice") << 3 << "Fidaware"
                                         << "9999";
        QTest::newRow("ESCON outbound orders") << 3 << "ESCON"
                                               << "9999";
        QTest::newRow("inbound mode under ESCON") << 2 << "escon"
                                                  << "9999";
    }
    void toSequenceDefaultByModeAndInterface()
    {
        QFETCH(int, listTask);
        QFETCH(QString, interfaceName);
        QFETCH(QString, expected);
        frmBatchDownload& form =
            open(QStringLiteral("frInboundOutbound"), static_cast<qint16>(listTask), interfaceName);
        click(form, QStringLiteral("cmdIODefault"));
        QCOMPARE(form.box(QStringLiteral("txtToSeqNo"))->text(), expected);
        QCOMPARE(form.box(QStringLiteral("txtFromOrder"))->text(), QString());
        QCOMPARE(form.box(QStringLiteral("txtToOrderOrigin"))->text(), QStringLiteral("101"));
    }

    void mpsDefaultsOnAFixedDay()
    {
        // The clock is fixed before the form is opened. The odd time of day shows that the
        // defaults take only the date from it: 16:45:12 becomes 00:00:00 and 23:59:59.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(16, 45, 12)));
        frmBatchDownload& form = open(QStringLiteral("frMPS"), 6, QStringLiteral("fidaware"));
        click(form, QStringLiteral("cmdMpsDefault"));
        QCOMPARE(form.box(QStringLiteral("txtPlanCode"))->text(), QStringLiteral("zzz"));
        QCOMPARE(form.box(QStringLiteral("txtPlanLevel"))->text(), QStringLiteral("1"));
        QCOMPARE(form.box(QStringLiteral("txtFromStartDate"))->text(),
                 QStringLiteral("2024-03-05T00:00:00"));
        QCOMPARE(form.box(QStringLiteral("txtToEndDate"))->text(),
                 QStringLiteral("2024-03-05T23:59:59"));
    }

    // Defaults fill every box up to its limit; Clear empties them all again.
    void defaultsRespectTheLimitsAndClearEmpties()
    {
        frmBatchDownload& form = open(QStringLiteral("frItems"), 1, QStringLiteral("fidaware"));
        click(form, QStringLiteral("cmdItemsDefault"));
        // The To defaults are filled with the letter z up to the length of the box: 47 for an
        // item, 6 for a warehouse.
        QCOMPARE(form.box(QStringLiteral("txtTOItem"))->text(), QString(47, QLatin1Char('z')));
        QCOMPARE(form.box(QStringLiteral("txtToWarehouse"))->text(), QStringLiteral("zzzzzz"));
        form.box(QStringLiteral("txtToWarehouse"))->setText(QStringLiteral("W"));
        // Sent as key presses, as a user would type. W and seven digits make eight characters, of
        // which the box keeps six.
        QTest::keyClicks(form.box(QStringLiteral("txtToWarehouse")), QStringLiteral("1234567"));
        QCOMPARE(form.box(QStringLiteral("txtToWarehouse"))->text().size(), 6);
        QCOMPARE(form.box(QStringLiteral("txtSentToWMS"))->toolTip(),
                 QStringLiteral("1=Resend of items 2=Only new items"));
        click(form, QStringLiteral("cmdItemsClear"));
        for (const char* name :
             {"txtFromItem", "txtTOItem", "txtFromWarehouse", "txtToWarehouse", "txtSentToWMS"})
            QCOMPARE(form.box(QLatin1String(name))->text(), QString());
    }

    // Every default value is seen whole, from its beginning, in its box.
    void defaultValuesAreShownWhole_data()
    {
        QTest::addColumn<QString>("frame");
        for (const char* frame :
             {"frGeneral", "frItems", "frInboundOutbound", "frMPS", "frPlanningData"})
            QTest::newRow(frame) << frame;
    }
    void defaultValuesAreShownWhole()
    {
        QFETCH(QString, frame);
        // List task 2 under fidaware gives the inbound/outbound frame its longest To Sequence
        // default, nine digits, so the width check covers the wider case.
        frmBatchDownload& form = open(frame, 2, QStringLiteral("fidaware"));
        // Box widths are final only once the window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        click(form, buttonsOf(frame).defaults);
        for (QLineEdit* box : form.findChild<QGroupBox*>(frame)->findChildren<QLineEdit*>()) {
            // setText() leaves the cursor at the end, which scrolls a long text to its tail;
            // position 0 means the form moved it back to the beginning.
            QCOMPARE(box->cursorPosition(), 0);
            // The frame and the inner margin take a few pixels on either side of the text.
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) + 8 <= box->width(),
                     qPrintable(box->objectName()));
        }
    }

    // One failure, one message: the failure, then the broker's texts.
    void aFailedStartShowsTheFailureWithTheBrokersTexts()
    {
        test::ScriptedPrompter prompts;
        // A list task number outside the catalogue has no start statement.
        frmBatchDownload& form = open(QStringLiteral("frGeneral"), 5, QStringLiteral("fidaware"));
        type(form, {"txtGenFrom=1", "txtGenTo=2", "txtGenSentTo=1"});
        click(form, QStringLiteral("cmdGenBatch"));
        // The count is checked first, so that messages[0] is known to exist in the lines below.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(postFailed));
        QVERIFY(prompts.messages[0].text.contains(QLatin1String(" EXP ")));
        QCOMPARE(prompts.messages[0].icon, MessageIcon::Error);
    }

    void cancelledConnectionWindowSendsNothing()
    {
        test::ScriptedPrompter prompts;
        // init() filled the password in; without it the form has to ask for the connection
        // parameters.
        appState().brokerPassword.clear();
        // Returning false plays the user who cancels that window. The click then ends quietly: one
        // window, no message, nothing sent.
        prompts.onConnectionParameters = [] { return false; };
        frmBatchDownload& form = open(QStringLiteral("frGeneral"), 4, QStringLiteral("fidaware"));
        type(form, {"txtGenFrom=1", "txtGenTo=2", "txtGenSentTo=1"});
        click(form, QStringLiteral("cmdGenBatch"));
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(m_broker->statements().isEmpty());
    }

    void unreachableBrokerIsReportedAsAFailure()
    {
        test::ScriptedPrompter prompts;
        // Stopped after init() has stored its address and login, so the form has all it needs to
        // try a connection and fails there.
        m_broker->stop();
        frmBatchDownload& form = open(QStringLiteral("frGeneral"), 4, QStringLiteral("fidaware"));
        type(form, {"txtGenFrom=1", "txtGenTo=2", "txtGenSentTo=1"});
        click(form, QStringLiteral("cmdGenBatch"));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(postFailed));
        QVERIFY(prompts.messages[0].text.contains(appState().brokerAddress()));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below.
KESTRO_GUI_TEST_MAIN(BatchDownloadTest)
#include "tst_batchdownload.moc"
