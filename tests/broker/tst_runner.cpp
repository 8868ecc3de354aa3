/*
 * Starts broker processes and posts list tasks against a DevBroker created anew for each test,
 * then checks what came of it on three sides. These are the outcome returned, the statements the
 * broker logged, and the messages and connection windows that ScriptedPrompter caught.
 * startProcess finds its address and login in the global appState(), so init() must point that
 * state at the new broker before anything is sent. postListTask gets address, user and password as
 * arguments, and the retry test shows it turning to the state for a second attempt.
 */
#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

using namespace kestro;
using namespace kestro::broker;

using Kind = BrokerOutcome::Kind;
// QFETCH carries the "kind" column through Qt's metatype system, which needs this declaration. It
// has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(kestro::broker::BrokerOutcome::Kind)

namespace {
const QString receipts = QStringLiteral("MaintainReceipts");
} // namespace

class RunnerTest : public QObject {
    Q_OBJECT
private:
    // Replaced for each test and each data row, so the statement log starts empty and index 0 is
    // the test's own first statement.
    std::unique_ptr<test::DevBroker> m_broker;

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<test::DevBroker>();
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        // Earlier tests leave a wrong or empty password behind, so the whole state is reset.
        // applyToState() must come after this, or the reset would wipe what it fills in.
        appState() = ApplicationState{};
        appState().interfaceName = QStringLiteral("fidaware");
        m_broker->applyToState();
    }
    void cleanup() { m_broker.reset(); }

    void startProcessOutcomes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("answer 1") << receipts << Kind::Done;
        QTest::newRow("key in any case") << "maintainreceipts" << Kind::Done;
        QTest::newRow("unknown key sends the empty statement") << "NoSuchProcess" << Kind::Declined;
    }
    void startProcessOutcomes()
    {
        QFETCH(QString, key);
        QFETCH(Kind, kind);
        test::ScriptedPrompter prompts;
        QCOMPARE(startProcess(key).kind, kind);
        QVERIFY(prompts.messages.isEmpty());
        // value(0) gives a default string when nothing was logged, where an index of 0 would run
        // past the end of the list.
        QCOMPARE(m_broker->statements().value(0), startProcessPath(key));
    }

    void refusedLogonIsReportedAndAsksForParameters()
    {
        test::ScriptedPrompter prompts;
        appState().brokerPassword = QStringLiteral("wrong");
        QCOMPARE(startProcess(receipts).kind, Kind::RefusedLogon);
        // A failed QCOMPARE returns from the test, so this size check also guards the messages[0]
        // accesses below.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text, refusedLoginMessage);
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QCOMPARE(prompts.messages[0].icon, MessageIcon::Error);
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QVERIFY(m_broker->statements().isEmpty());
    }

    // An empty password is noticed before any logon: the window opens once, and its false answer
    // ends the start as NotSent, not as RefusedLogon.
    void missingPasswordAsksFirstAndCancelSendsNothing()
    {
        test::ScriptedPrompter prompts;
        appState().brokerPassword.clear();
        prompts.onConnectionParameters = [] { return false; };
        QCOMPARE(startProcess(receipts).kind, Kind::NotSent);
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QVERIFY(m_broker->statements().isEmpty());
    }

    void missingPasswordEnteredThenStarts()
    {
        test::ScriptedPrompter prompts;
        // Copied before the clear, because the hook has to put the same password back.
        // startProcess must read the state again after the window, since the password was still
        // empty when it began.
        const QString password = appState().brokerPassword;
        appState().brokerPassword.clear();
        prompts.onConnectionParameters = [&] {
            appState().brokerPassword = password;
            return true;
        };
        QCOMPARE(startProcess(receipts).kind, Kind::Done);
        QCOMPARE(prompts.connectionParameterWindows, 1);
    }

    void postListTaskSendsEscapedParameters()
    {
        test::ScriptedPrompter prompts;
        QString folder;
        // listTaskStatements returns the start statement and fills folder, which is the prefix
        // expected on both gvListParams statements below.
        const QString start = listTaskStatements(2, folder);
        // The text is A"1\;, a tab, then ;B. In the statement the quote and the backslash each
        // gain a backslash, the tab disappears and both semicolons stay, giving A\"1\\;;B.
        const QString parameters = QStringLiteral("A\"1\\;\t;B");
        QCOMPARE(postListTask(parameters, appState().brokerAddress(), appState().brokerUserId,
                              appState().brokerPassword, start, folder)
                     .kind,
                 Kind::Done);
        QVERIFY(prompts.messages.isEmpty());
        const QStringList sent = m_broker->statements();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0], folder + "gvListParams.set(\"A\\\"1\\\\;;B\" )");
        QCOMPARE(sent[1], folder + "gvListParams.get");
        QCOMPARE(sent[2], start);
    }

    void postListTaskReportsFailureTexts()
    {
        test::ScriptedPrompter prompts;
        // The trailing backslash matters, as object names are appended directly to the folder.
        const QString folder = QStringLiteral(R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\)");
        const QString start = folder + QStringLiteral("pfNoSuchList.start()");
        const BrokerOutcome outcome = postListTask(QStringLiteral("x"), appState().brokerAddress(),
                                                   appState().brokerUserId,
                                                   appState().brokerPassword, start, folder);
        // The broker's texts come back for the window to tell; nothing is told here.
        QCOMPARE(outcome.kind, Kind::Declined);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY2(outcome.detail.contains(QLatin1String(" EXP ")), qPrintable(outcome.detail));
        QVERIFY2(outcome.detail.contains(QLatin1String("pfNoSuchList")), qPrintable(outcome.detail));
    }

    // A failure other than a refused logon comes back with its description, and nothing is
    // retried.
    void postListTaskReportsOtherFailures()
    {
        test::ScriptedPrompter prompts;
        const QString address = appState().brokerAddress();
        // Stopped before the post, so nothing listens at the address any more.
        m_broker->stop();
        QString folder;
        const QString start = listTaskStatements(2, folder);
        const BrokerOutcome outcome = postListTask(QStringLiteral("x"), address,
                                                   appState().brokerUserId,
                                                   appState().brokerPassword, start, folder);
        QCOMPARE(outcome.kind, Kind::Failed);
        QVERIFY2(outcome.detail.contains(address), qPrintable(outcome.detail));
        // Refused means here that the connection was turned away, not the logon. That is why the
        // kind is Failed and no connection window opens.
        QVERIFY(outcome.error && outcome.error->kind() == BrokerFailure::Refused);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(prompts.connectionParameterWindows, 0);
    }

    void postListTaskRetriesOnlyWhenTheAddressChanged_data()
    {
        QTest::addColumn<bool>("changeAddress");
        QTest::newRow("address unchanged: no second attempt") << false;
        QTest::newRow("address changed: second attempt with the new values") << true;
    }
    void postListTaskRetriesOnlyWhenTheAddressChanged()
    {
        QFETCH(bool, changeAddress);
        test::DevBroker other;
        QVERIFY2(other.isRunning(), qPrintable(other.errorText()));
        test::ScriptedPrompter prompts;
        // The first attempt goes to the first broker with a wrong password.
        const QString firstAddress = appState().brokerAddress();
        // Plays the user in the connection window. It returns true in both rows, so a changed
        // address is the only thing that can justify a second attempt.
        prompts.onConnectionParameters = [&] {
            if (changeAddress)
                other.applyToState();
            return true;
        };
        QString folder;
        const QString start = listTaskStatements(1, folder);
        // The password argument stays "wrong" throughout, so a successful second attempt must have
        // taken its login from appState().
        const BrokerOutcome outcome = postListTask(QStringLiteral("I1;I9"), firstAddress,
                                                   appState().brokerUserId,
                                                   QStringLiteral("wrong"), start, folder);
        QCOMPARE(outcome.kind, changeAddress ? Kind::Done : Kind::RefusedLogon);
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QCOMPARE(prompts.messages.value(0).text, refusedLoginMessage);
        QVERIFY(m_broker->statements().isEmpty());
        // A completed attempt logs three statements: set, get and start.
        QCOMPARE(other.statements().size(), changeAddress ? 3 : 0);
    }
};

KESTRO_TEST_MAIN(RunnerTest)
#include "tst_runner.moc"
