/*
 * Works the connection parameter window as an operator would, finding boxes and buttons by name,
 * and checks the result in the application state, the prompter's messages and the user database.
 * The window takes its values from appState() when it is built, and Done writes them back. Some
 * tests build the window directly; those that go through run() or ensureBrokerParameters() block
 * on a modal dialog, so they first queue a hook that fills it in and closes it.
 */
#include "broker/Runner.h"
#include "broker/ConnectionReport.h"
#include "broker/gui/frmLoginParams.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "app/WidgetPrompter.h"
#include "support/ScriptedPrompter.h"
#include "support/TempUserDb.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using kestro::test::child;

using namespace kestro;
using kestro::gui::frmLoginParams;

namespace {
QLineEdit* box(QWidget& window, const char* name)
{
    return child<QLineEdit>(window, name);
}
void click(QWidget& window, const char* name)
{
    child<QPushButton>(window, name)->click();
}
} // namespace

class LoginParamsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so values left in the shared
    // state do not reach the next one. Settings and the recorded connection are not reset here.
    void init() { appState() = ApplicationState{}; }

    // The window tells how the last connection went, not what the settings promise.
    void connectionShowsTheLastConnection_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        using State = broker::ConnectionReport::State;
        // Without a connection the text depends on the setting alone: the report built below still
        // carries an address and a TLS version, and neither may show up.
        QTest::newRow("none yet, TLS") << true << int(State::None)
                                       << "Connection: not connected yet; TLS with certificate "
                                          "verification is required";
        QTest::newRow("none yet, BrokerTls=off")
            << false << int(State::None)
            << "Connection: not connected yet; plain TCP (BrokerTls=off), not encrypted";
        QTest::newRow("TLS") << true << int(State::Tls)
                             << "Connection: TLS 1.3 to 127.0.0.1:7251, certificate verified for "
                                "127.0.0.1, localhost (issued by Test CA)";
        QTest::newRow("plain") << false << int(State::Plain)
                               << "Connection: plain TCP to 127.0.0.1:7251, not encrypted";
        // The words in brackets come from the failure kind, the rest from the report's
        // description, which already names the server.
        QTest::newRow("failed, even with TLS on")
            << true << int(State::Failed)
            << "Connection failed (certificate not trusted): Broker server 127.0.0.1:7251: the "
               "server's certificate is not trusted";
    }
    void connectionShowsTheLastConnection()
    {
        QFETCH(bool, tls);
        QFETCH(int, state);
        QFETCH(QString, text);
        broker::ConnectionReport report;
        report.state = broker::ConnectionReport::State(state);
        report.address = QStringLiteral("127.0.0.1:7251");
        report.tlsVersion = QStringLiteral("TLS 1.3");
        report.peer = QStringLiteral("127.0.0.1, localhost");
        report.issuer = QStringLiteral("Test CA");
        report.failure = broker::BrokerFailure::TlsUntrusted;
        report.description =
            QStringLiteral("Broker server 127.0.0.1:7251: the server's certificate is not trusted");
        // Report and setting must be in place before the window is built, because the label text
        // is made then. Both are put back before the comparison, since a failing QCOMPARE leaves
        // the function at once. In the BrokerTls=off row the setting is thus true again when the
        // label is read, and the text must still say plain TCP.
        broker::recordConnection(report);
        settings().brokerTls = tls;
        frmLoginParams window;
        settings().brokerTls = true;
        broker::recordConnection({});
        QCOMPARE(child<QLabel>(window, "lblConnection")->text(), text);
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("port");
        // Within Sweden the interface picks the port, 7251 or 7252, and the case of its name does
        // not matter. Norway with escon gets 7250, not Sweden's 7252, so the location counts as
        // well.
        QTest::newRow("Sweden, Fidaware") << "Sweden" << "Fidaware" << "7251";
        QTest::newRow("Sweden, escon") << "Sweden" << "escon" << "7252";
        QTest::newRow("Denmark, fidaware") << "Denmark" << "fidaware" << "7253";
        QTest::newRow("elsewhere") << "Norway" << "escon" << "7250";
    }
    void defaults()
    {
        QFETCH(QString, location);
        QFETCH(QString, interfaceName);
        QFETCH(QString, port);
        appState().location = location;
        appState().interfaceName = interfaceName;
        // The window is never shown here: focusWidget() names the child that would get the focus,
        // so the check below needs no active window.
        frmLoginParams window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Connection Parameters"));
        QCOMPARE(box(window, "txtUid")->text(), QStringLiteral("SUPERUSER"));
        QCOMPARE(box(window, "txtPwd")->text(), QString());
        // The cursor waits in the password box, the first one left empty.
        QCOMPARE(window.focusWidget(), box(window, "txtPwd"));
        QCOMPARE(box(window, "txtServer")->text(), QString());
        QCOMPARE(box(window, "txtPort")->text(), port);
        QCOMPARE(box(window, "txtPort")->maxLength(), 9);
        QVERIFY(!window.blnSetParms);
    }

    void stateValuesWinOverDefaults()
    {
        ApplicationState& state = appState();
        state.location = QStringLiteral("Sweden");
        state.brokerUserId = QStringLiteral("OPERATOR");
        state.brokerPassword = QStringLiteral("secret");
        state.brokerServer = QStringLiteral("broker1");
        state.brokerPort = QStringLiteral("9000");
        frmLoginParams window;
        QCOMPARE(box(window, "txtUid")->text(), QStringLiteral("OPERATOR"));
        QCOMPARE(box(window, "txtPwd")->text(), QStringLiteral("secret"));
        QCOMPARE(box(window, "txtServer")->text(), QStringLiteral("broker1"));
        QCOMPARE(box(window, "txtPort")->text(), QStringLiteral("9000"));
        // displayText() is what the operator sees: one mask character for each of the six letters
        // of the password, while text() still returns the password itself.
        QCOMPARE(box(window, "txtPwd")->displayText(), QStringLiteral("******"));
    }

    void missingValueKeepsTheWindowOpen()
    {
        test::ScriptedPrompter prompts;
        appState().location = QStringLiteral("Sweden");
        frmLoginParams window;
        // Shown for real, because isVisible() below would be false for a window that was never
        // shown, whether or not Done closed it.
        window.show();
        box(window, "txtUid")->setText(QStringLiteral("  SU  "));
        box(window, "txtPwd")->setText(QStringLiteral("pw"));
        box(window, "txtServer")->setText(QStringLiteral(" host "));
        // Three blanks are trimmed to nothing, so this counts as a missing value.
        box(window, "txtPort")->setText(QStringLiteral("   "));
        click(window, "cmdDone");
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Please enter all parameters.")});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QCOMPARE(prompts.messages[0].icon, MessageIcon::None);
        QVERIFY(window.isVisible());
        QVERIFY(!window.blnSetParms);
        // The empty box gets the focus, its blanks selected so that typing replaces them.
        QCOMPARE(window.focusWidget(), box(window, "txtPort"));
        QCOMPARE(box(window, "txtPort")->selectedText(), QStringLiteral("   "));
        // What was typed is already taken, trimmed.
        QCOMPARE(appState().brokerUserId, QStringLiteral("SU"));
        QCOMPARE(appState().brokerServer, QStringLiteral("host"));
        QCOMPARE(appState().brokerPort, QString());
    }

    void doneRemembersServerAndPortForTheUser()
    {
        test::TempUserDb users;
        users.addUser(QStringLiteral("op"), QStringLiteral("secret1"));
        users.grant(QStringLiteral("op"), QStringLiteral("fidaware"), QStringLiteral("Sweden"));
        // The second grant is the control: same user and location, other interface, and its row
        // must stay without server and port.
        users.grant(QStringLiteral("op"), QStringLiteral("escon"), QStringLiteral("Sweden"));
        appState().userId = QStringLiteral("op");
        appState().interfaceName = QStringLiteral("fidaware");
        appState().location = QStringLiteral("Sweden");
        test::ScriptedPrompter prompts;
        // The hook has to be queued before run(), which does not return until the dialog is
        // closed. User id and port are left alone, so the window's defaults go through.
        gui::queueModalHook([](QDialog& dialog) {
            box(dialog, "txtPwd")->setText(QStringLiteral("pw"));
            box(dialog, "txtServer")->setText(QStringLiteral(" broker7 "));
            click(dialog, "cmdDone");
        });
        QVERIFY(frmLoginParams::run());
        QVERIFY(prompts.messages.isEmpty());
        // The port 7251 was never typed; it is the default for fidaware in Sweden. The server is
        // stored trimmed. Ordering by interface name fixes which row comes first.
        QCOMPARE(users.rows(QStringLiteral("select Interfacename, Default_server, Default_port from "
                                           "UsersByInterfaces order by Interfacename")),
                 (QStringList{QStringLiteral("escon|<null>|<null>"),
                              QStringLiteral("fidaware|broker7|7251")}));
    }

    void cancelKeepsTheState()
    {
        // Done copies the boxes to the state even when it refuses them, Cancel does not: the typed
        // value must not replace this one.
        appState().brokerServer = QStringLiteral("before");
        gui::queueModalHook([](QDialog& dialog) {
            box(dialog, "txtServer")->setText(QStringLiteral("after"));
            click(dialog, "cmdCancel");
        });
        QVERIFY(!frmLoginParams::run());
        QCOMPARE(appState().brokerServer, QStringLiteral("before"));
    }

    // The runner reaches the real window through the GUI prompter.
    void ensureBrokerParametersThroughTheWindow()
    {
        gui::WidgetPrompter widgets;
        setPrompter(&widgets);
        appState().location = QStringLiteral("Sweden");
        appState().interfaceName = QStringLiteral("fidaware");
        gui::queueModalHook([](QDialog& dialog) {
            box(dialog, "txtPwd")->setText(QStringLiteral(" pw "));
            box(dialog, "txtServer")->setText(QStringLiteral("127.0.0.1"));
            click(dialog, "cmdDone");
        });
        // Remembering server and port for the next login needs a user database; without one
        // the window says so and the values are still taken.
        gui::queueModalHook([](QDialog& box) { box.accept(); });
        QVERIFY(broker::ensureBrokerParameters());
        setPrompter(nullptr);
        QCOMPARE(appState().brokerUserId, QStringLiteral("SUPERUSER"));
        QCOMPARE(appState().brokerPassword, QStringLiteral("pw"));
        QCOMPARE(appState().brokerPort, QStringLiteral("7251"));
        // Zero left means both dialogs really opened; had the message not appeared, its hook would
        // still be waiting.
        QCOMPARE(gui::pendingModalHooks(), 0);
    }
};

KESTRO_GUI_TEST_MAIN(LoginParamsTest)
#include "tst_loginparams.moc"
