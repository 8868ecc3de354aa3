/*
 * Drives the main window as an operator would and checks its menus, its start commands and its
 * child windows. Entries are triggered or handlers called, queued hooks answer the modal windows,
 * a scripted prompter collects messages, and a development broker logs the statements it receives.
 * A test has to queue its hooks, set the broker's marks and alter the state before it runs the
 * command, since the answers are needed while the command is still running. init and cleanup give
 * every test and data row a new window and fresh application state.
 */
#include "ShellFixture.h"

#include "access/gui/ProgramExit.h"
#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "base/BuildSettings.h"
#include "base/Settings.h"
#include "app/mdiBoiList.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>

using kestro::test::child;

using namespace kestro;
using namespace kestro::gui;

namespace {

// visibleTopLevel reports names in this order, so the expected lists must follow it too. menuTree
// compares the length with the menu bar, so a menu added to the bar has to be added here.
const QStringList topLevel = {"mnuFile",  "mnuFidaware", "mnuEscon",  "mnuProdGuiden", "mnuFinance",
                              "mnuAlcoa", "mnuEdiman",   "mnuOption", "mnuAdmin",      "mnuHelp"};
// The position of a name here is the position of its letter in the state strings of
// interfaceRows_data. In "S.SS....SHS.S" the first S is mnuFidaware, the dot after it mnuEscon and
// the only H, the tenth letter, mnuEdiman. Reordering this list changes the meaning of every row.
const QStringList interfaceColumns = {"mnuFidaware", "mnuEscon", "mnuProdGuiden", "mnuFinance",
                                      "mnuResax",    "mnuLon",   "mnuEpos",       "mnuTwin",
                                      "mnuAlcoa",    "mnuEdiman", "mnuOption",    "mnuEvenView",
                                      "mnuAdmin"};
const QString posted = QStringLiteral(
    "Request has been posted to the server, the process may take time depending on the volume of "
    "data.\r\nPlease check your mailbox or the Event Viewer for indication of process completion.");
// Stands alone when the broker answers 0; for other failures it is the beginning of a longer
// message, which the icon check in startCommandOutcomes relies on.
const QString requestFailed = QStringLiteral("Request failed, please try again or contact Administrator!");

// Records, when the watched window closes, how far the command had come.
class CloseWatch : public QObject {
public:
    // The watch is told of events before the window handles them, so onClose runs while the window
    // is still open.
    CloseWatch(QWidget* window, std::function<void()> onClose) : m_onClose(std::move(onClose))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The callback is emptied before it is called, so a second close event cannot overwrite
        // what was recorded at the first.
        if (event->type() == QEvent::Close && m_onClose)
            std::exchange(m_onClose, nullptr)();
        // False passes the event on, so the watched window closes as it would without the watch.
        return false;
    }

private:
    std::function<void()> m_onClose;
};

// Sets how the broker answers its process start statements: every mark the seeded tree carries
// is removed, then the statement given gets the mark given.
void markProcess(const test::DevBroker& broker, const QString& statement, const QJsonObject& mark)
{
    QFile file(broker.stateDir() + QStringLiteral("/tree.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject tree = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray processes = tree.value(QStringLiteral("processes")).toArray();
    for (auto&& value : processes) {
        // This is a copy of the array's element. Changes to it reach the file only through the
        // assignment at the end of the loop and the insert of the whole array into the tree below.
        QJsonObject process = value.toObject();
        process.remove(QStringLiteral("failing"));
        process.remove(QStringLiteral("scriptError"));
        // With an empty mark nothing is inserted here, so a call with an empty statement and an
        // empty mark only clears the marks.
        if (process.value(QStringLiteral("statement")).toString() == statement)
            for (auto it = mark.begin(); it != mark.end(); ++it)
                process.insert(it.key(), it.value());
        value = process;
    }
    tree.insert(QStringLiteral("processes"), processes);
    // Truncating matters when marks were removed: the new text can be shorter than the old, and a
    // remainder of the old one would leave the file unreadable as JSON.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(tree).toJson());
}

// The label has no parent; callers hand it straight to showChild. Its window title is what the
// tests later find as the caption of the sub-window and in the Options menu.
QWidget* namedChild(const QString& title)
{
    auto* child = new QLabel(title);
    child->setWindowTitle(title);
    child->resize(200, 100);
    return child;
}

} // namespace

// QTest runs init and cleanup around each data row as well, so menu visibility and open children
// never carry over from one row to the next. Tests that need an earlier state build it themselves,
// as loginsInSequence does with several logins in one row.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<mdiBoiList> window;

    // Reads the entry's own visible flag, not whether it is on screen, so mnuResax can count as
    // shown while no menu is open. An unknown name ends the whole run: QVERIFY cannot be used in a
    // function that returns a value, and returning false would let a misspelt name pass as hidden.
    bool shown(const QString& name) const
    {
        QAction* action = window->entry(name);
        if (!action)
            qFatal("no menu entry %s", qPrintable(name));
        return action->isVisible();
    }
    QStringList visibleTopLevel() const
    {
        QStringList names;
        for (const QString& name : topLevel)
            if (shown(name))
                names << name;
        return names;
    }

private Q_SLOTS:
    void init()
    {
        // State and build location are reset before the window is constructed, so that it cannot
        // pick up what an earlier test left. showStartMenus then brings the menus to the state
        // before a login: File, Option and Help.
        appState() = ApplicationState{};
        overrideBuildLocationForTesting({});
        window = std::make_unique<mdiBoiList>();
        window->resize(800, 533);
        window->showStartMenus();
        window->show();
    }
    void cleanup()
    {
        // The window goes first, while the handlers are still in place. Hooks that a failed test
        // did not use are dropped so that they cannot answer a window of the next test, and the
        // end handler is removed because it refers to local variables of the test that set it.
        window.reset();
        clearModalHooks();
        overrideBuildLocationForTesting({});
        setEndProgramHandler({});
    }

    void menuTree()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestro"));
        // The window made in init must also be the one that mainWindow reports, without any call
        // to register it.
        QCOMPARE(mainWindow(), window.get());
        // Deep entries sit under their menus, with the captions and accelerators shown.
        QMenu* inboundOrders = window->menu("mnuFWInbound");
        QVERIFY(inboundOrders);
        QCOMPARE(inboundOrders->menuAction()->text(), QStringLiteral("&Inbound Orders"));
        QVERIFY(inboundOrders->actions().contains(window->entry("mnuReceipts")));
        QCOMPARE(window->menu("mnuInbound")->menuAction()->text(), QStringLiteral("&Inbound"));
        QVERIFY(window->menu("mnuFidaware")->actions().contains(window->entry("mnuInbound")));
        QCOMPARE(window->entry("mnuExit")->text(), QStringLiteral("E&xit"));
        QCOMPARE(window->entry("mnuHelp")->text(), QStringLiteral("&Help"));
        QCOMPARE(window->entry("mnuFidaware")->text(), QStringLiteral("F&idaware"));
        QCOMPARE(window->entry("mnuFinance")->text(), QStringLiteral("Fi&nance"));
        // Every menu and entry is reached from the keyboard: one accelerator each, none shared
        // within a menu.
        QList<QMenu*> menus{nullptr};
        // The null entry stands for the menu bar, which is not a QMenu but whose entries need
        // distinct accelerators as well.
        menus << window->findChildren<QMenu*>();
        for (QMenu* menu : std::as_const(menus)) {
            const QList<QAction*> actions = menu ? menu->actions() : window->menuBar()->actions();
            QSet<QChar> seen;
            for (QAction* action : actions) {
                if (action->isSeparator() || action->objectName().startsWith("mnuWindowList"))
                    continue;
                const QString text = action->text();
                // The character after the "&" is the accelerator. "Fi&nance" has its mark at 2 and
                // gives "n"; a caption without a mark, or with one as its last character, fails.
                // Lower case is compared because the keyboard makes no difference between "&N" and
                // "&n".
                const qsizetype mark = text.indexOf(QLatin1Char('&'));
                QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
                const QChar key = text.at(mark + 1).toLower();
                QVERIFY2(!seen.contains(key), qPrintable(text));
                seen.insert(key);
            }
        }
        // There must be no menu under this name; the next check finds the mnuEParamBT entry
        // directly in mnuErpParamEPOS.
        QVERIFY(window->menu("mnuEParamJV") == nullptr);
        QVERIFY(window->menu("mnuErpParamEPOS")->actions().contains(window->entry("mnuEParamBT")));
        // Every entry is findable by its name, whether a menu or a leaf.
        QCOMPARE(child<QAction>(*window, "mnuAlcoaReport"), window->entry("mnuAlcoaReport"));
        QCOMPARE(child<QMenu>(*window, "mnuOption")->menuAction(), window->entry("mnuOption"));
        QCOMPARE(window->menuBar()->actions().size(), topLevel.size());
    }

    void unavailableEntriesStayDisabled()
    {
        const QStringList unavailable = {"mnuEstMats", "mnuResaxConfig", "mnuLonConfig", "mnuEPOSConfig"};
        // Enabled and visible are separate flags of an action. Going through several interfaces
        // shows that switching menus on for a login does not enable these four along with them.
        for (const char* key : {"all", "finance", "fidaware", "resax", "lon", "epos"}) {
            appState().interfaceName = QString::fromLatin1(key);
            appState().location = QStringLiteral("Sweden");
            window->showInterfaceMenus();
        }
        for (const QString& name : unavailable)
            QVERIFY2(!window->entry(name)->isEnabled(), qPrintable(name));
        // The counter-check: an entry that is available stays enabled after the same sequence, so
        // the loop above does not pass merely because everything is disabled.
        QVERIFY(window->entry("mnuResaxCreate")->isEnabled());
    }

    void startMenus()
    {
        QCOMPARE(visibleTopLevel(), QStringList({"mnuFile", "mnuOption", "mnuHelp"}));
    }

    // Each row applied over two opposite earlier states: S and H win, a dot keeps what was.
    void interfaceRows_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("states");
        QTest::addColumn<bool>("shownBefore");
        // One letter for each name in interfaceColumns. Finance shows where the location counts:
        // in Sweden Resax, Lon and Twin are S and Epos is H, in Denmark it is the other way round.
        // Rows in other letter case expect the same result as their lower-case twins, and an
        // unknown or empty interface is all dots, so it changes nothing.
        const auto rows = {
            std::tuple{"all", "Sweden", "S.SS....SHS.S"},
            std::tuple{"resax", "Sweden", "HHHSSHHHHHSSH"},
            std::tuple{"lon", "Sweden", "HHHSHSHHHHSSH"},
            std::tuple{"epos", "Denmark", "HHHSHHSHHHSSH"},
            std::tuple{"twin", "Sweden", "HHHSHHHSHHSSH"},
            std::tuple{"fidaware", "Sweden", "SHHH....HHSSH"},
            std::tuple{"produktguiden", "Sweden", "HHSH....HHSSH"},
            std::tuple{"admin", "Sweden", "HHHH....HHH.S"},
            std::tuple{"finance", "Sweden", "HHHSSSHSHHSSH"},
            std::tuple{"finance", "Denmark", "HHHSHHSHHHSSH"},
            std::tuple{"Finance", "SWEDEN", "HHHSSSHSHHSSH"},
            std::tuple{"escon", "Sweden", "HSHH....HHSSH"},
            std::tuple{"alcoa", "Sweden", "HHHH....SHSSH"},
            std::tuple{"ediman", "Sweden", "HHHH....HSSHH"},
            std::tuple{"EdiMan", "Denmark", "HHHH....HSSHH"},
            std::tuple{"nosuchinterface", "Sweden", "............."},
            std::tuple{"", "Sweden", "............."},
        };
        for (const auto& [name, location, states] : rows) {
            // Each row becomes two cases, with the dots replaced by the state set beforehand. For
            // admin, "HHHH....HHH.S" is expected as "HHHHSSSSHHHSS" over shown and as
            // "HHHHHHHHHHHHS" over hidden. With only one earlier state, a dot could not be told
            // from a fixed S or H.
            for (const bool before : {true, false}) {
                QTest::addRow("%s %s over %s", name, location, before ? "shown" : "hidden")
                    << QString::fromLatin1(name) << QString::fromLatin1(location)
                    << QString::fromLatin1(states).replace('.', before ? 'S' : 'H') << before;
            }
        }
    }
    void interfaceRows()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, location);
        QFETCH(QString, states);
        QFETCH(bool, shownBefore);
        // All columns start alike, so a letter that differs from this state can only come from
        // showInterfaceMenus.
        for (const QString& name : interfaceColumns)
            window->entry(name)->setVisible(shownBefore);
        appState().interfaceName = interfaceName;
        appState().location = location;
        window->showInterfaceMenus();
        QString got;
        for (const QString& name : interfaceColumns)
            got += shown(name) ? 'S' : 'H';
        QCOMPARE(got, states);
        // File and Help are never touched.
        QVERIFY(shown("mnuFile") && shown("mnuHelp"));
    }

    // Option is visible from the start menus, so its absence from the result shows that the
    // upper-case name was recognised and its row applied, not just mnuAdmin added.
    void adminInAnyCaseHidesOptions()
    {
        appState().interfaceName = QStringLiteral("ADMIN");
        appState().location = QStringLiteral("Sweden");
        window->showInterfaceMenus();
        QCOMPARE(visibleTopLevel(), QStringList({"mnuFile", "mnuAdmin", "mnuHelp"}));
    }

    // The interface menus after real logins, one after the other, in a build of the location.
    void loginsInSequence_data()
    {
        QTest::addColumn<QString>("buildLocation");
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<QStringList>("expectedTopLevel");
        QTest::addColumn<QStringList>("expectedShown");
        QTest::addColumn<QStringList>("expectedHidden");
        // The row for "all" has a dot for mnuEscon, which the start menus left hidden, and a dot
        // for mnuEvenView, which nothing has hidden yet; so one stays hidden and the other shown.
        QTest::newRow("all keeps ESCON hidden, EDIMAN hidden")
            << "" << QStringList{"all"}
            << QStringList{"mnuFile", "mnuFidaware", "mnuProdGuiden", "mnuFinance", "mnuAlcoa",
                           "mnuOption", "mnuAdmin", "mnuHelp"}
            << QStringList{"mnuEvenView"} << QStringList{"mnuEscon", "mnuEdiman"};
        QTest::newRow("finance in Denmark shows EPOS only")
            << "Denmark" << QStringList{"finance"}
            << QStringList{"mnuFile", "mnuFinance", "mnuOption", "mnuHelp"}
            << QStringList{"mnuEpos"} << QStringList{"mnuResax", "mnuLon", "mnuTwin"};
        QTest::newRow("finance in Sweden shows Resax, Lon and Twin")
            << "" << QStringList{"finance"}
            << QStringList{"mnuFile", "mnuFinance", "mnuOption", "mnuHelp"}
            << QStringList{"mnuResax", "mnuLon", "mnuTwin"} << QStringList{"mnuEpos"};
        QTest::newRow("ediman after fidaware hides Fidaware and the Event Viewer")
            << "" << QStringList{"fidaware", "ediman"}
            << QStringList{"mnuFile", "mnuEdiman", "mnuOption", "mnuHelp"} << QStringList{}
            << QStringList{"mnuEvenView"};
        // mnuEvenView is shown by fidaware, hidden by ediman and left alone by "all", so it ends
        // hidden. In the first row, without the earlier logins, the same "all" ends with it shown:
        // the result depends on the order of logins.
        QTest::newRow("all after ediman leaves the Event Viewer hidden")
            << "" << QStringList{"fidaware", "ediman", "all"}
            << QStringList{"mnuFile", "mnuFidaware", "mnuProdGuiden", "mnuFinance", "mnuAlcoa",
                           "mnuOption", "mnuAdmin", "mnuHelp"}
            << QStringList{} << QStringList{"mnuEvenView", "mnuEdiman"};
    }
    void loginsInSequence()
    {
        QFETCH(QString, buildLocation);
        QFETCH(QStringList, logins);
        QFETCH(QStringList, expectedTopLevel);
        QFETCH(QStringList, expectedShown);
        QFETCH(QStringList, expectedHidden);
        overrideBuildLocationForTesting(buildLocation);
        // The fixture relates the operator to these interfaces at both locations, so the same
        // logins work in the Swedish and the Danish build. An interface added to a row has to be
        // listed here too.
        test::UserDbFixture users({"fidaware", "ediman", "all", "finance"});
        test::ScriptedPrompter prompts;
        for (const QString& name : logins) {
            bool loginShown = false;
            // The hook is queued before the click because the login window is modal. loginShown
            // tells that the hook met the login window and not some other dialog.
            test::queueLogin(name, &loginShown);
            window->mnuLogin_Click();
            QVERIFY(loginShown);
            QCOMPARE(prompts.texts(), QStringList());
            QCOMPARE(appState().interfaceName, name);
        }
        QCOMPARE(visibleTopLevel(), expectedTopLevel);
        for (const QString& name : expectedShown)
            QVERIFY2(shown(name), qPrintable(name));
        for (const QString& name : expectedHidden)
            QVERIFY2(!shown(name), qPrintable(name));
        // A login from the File menu leaves the caption alone.
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestro"));
    }

    void loginClosedKeepsMenus()
    {
        test::UserDbFixture users({"fidaware"});
        test::ScriptedPrompter prompts;
        // No fixture login takes place: the hook only closes the window, and the menus must stay
        // as init left them.
        queueModalHook([](QDialog& dialog) { dialog.reject(); }); // the close box
        window->mnuLogin_Click();
        QCOMPARE(visibleTopLevel(), QStringList({"mnuFile", "mnuOption", "mnuHelp"}));
        QCOMPARE(pendingModalHooks(), 0);
    }

    // Every start command, from its menu entry, posts its process to the broker and tells so.
    void startCommands_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("processKey");
        // Each pair ties a menu entry to the key of the process it starts. The test builds the
        // expected statement from the key with startProcessPath, so an entry wired to its
        // neighbour's process fails here.
        const auto rows = {
            std::pair{"mnuReceipts", "MaintainReceipts"},
            std::pair{"mnuOutUpdateAdv", "UpdateOutboundAdvice"},
            std::pair{"mnuCapsChange", "planningdatafwchange"},
            std::pair{"mnuChangerepCompl", "RepOrdrCmpl"},
            std::pair{"mnuChangeMats", "MaterialIssue"},
            std::pair{"mnuCreateHours", "HoursAcc"},
            std::pair{"mnuCrtInvAdjOrd", "createinventoryadjustmentorders"},
            std::pair{"mnuProdGuidenDownload", "produktguiden"},
            std::pair{"mnuResaxCreate", "Resax"},
            std::pair{"mnuLonCreate", "Lon"},
            std::pair{"mnuEposCreate", "epos"},
            std::pair{"mnuTwinCreate", "Twin"},
            std::pair{"mnuAlcoaProcessFile", "AlcoaProcessFile"},
            std::pair{"mnuAlcoaPOCreate", "AlcoaPO"},
            std::pair{"mnuAlcoaPRCreate", "AlcoaReceipt"},
            std::pair{"mnuAlcoaReport", "AlcoaProcessReport"},
            std::pair{"mnuEdiprocess", "EdiProcessFile"},
        };
        for (const auto& [entry, key] : rows)
            QTest::newRow(entry) << QString::fromLatin1(entry) << QString::fromLatin1(key);
    }
    void startCommands()
    {
        QFETCH(QString, entry);
        QFETCH(QString, processKey);
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        // The seeded tree marks the hours accounting start failing for the demo; here every
        // process answers "1", and the failures have their own cases below.
        markProcess(broker, {}, {});
        broker.applyToState();
        test::ScriptedPrompter prompts;
        // Triggering the action tests the connection between entry and handler as well, which a
        // direct call of the handler would pass over. No menu has to be open, so entries below
        // menus that the start state hides are reached too.
        window->entry(entry)->trigger();
        // The whole log is compared, so a second statement, or a different one sent before it,
        // fails as well.
        QCOMPARE(broker.statements(), QStringList{broker::startProcessPath(processKey)});
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text, posted);
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::Ok);
        QCOMPARE(prompts.messages[0].icon, MessageIcon::None);
    }

    void startCommandOutcomes_data()
    {
        // The failure's own description follows "Request failed..." on lines of its own: the
        // address marks where the broker was looked for; {address} stands for it.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("messages");
        // How often the connection parameters are asked for: once for a refused logon and once for
        // a missing password, otherwise not at all.
        QTest::addColumn<int>("connectionWindows");
        const QString failedWith = requestFailed + "\r\n\r\n";
        QTest::newRow("broker answers 0") << "answers 0" << QStringList{requestFailed} << 0;
        QTest::newRow("script error")
            << "script error" << QStringList{failedWith + "Permission denied"} << 0;
        QTest::newRow("broker unreachable")
            << "unreachable" << QStringList{failedWith + "Broker server {address}: "} << 0;
        QTest::newRow("broker silent: the time-out")
            << "silent"
            << QStringList{failedWith + "Broker server {address}: no answer within 1 seconds"} << 0;
        // The runner has already reported the refusal, so the command must not add its own
        // "Request failed" message: one message, not two.
        QTest::newRow("logon refused: only the runner's report")
            << "refused" << QStringList{broker::refusedLoginMessage} << 1;
        QTest::newRow("connection parameters cancelled: nothing") << "cancelled" << QStringList{} << 1;
    }
    void startCommandOutcomes()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, messages);
        QFETCH(int, connectionWindows);
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        broker.applyToState();
        // A peer that takes the connection and never answers, asked with a short time-out.
        QTcpServer silent;
        // The server listens but nothing here ever takes or answers a connection, so a client
        // connects and then waits until its own time-out.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const InstallationSettings saved = settings();
        // The guard holds a copy and puts it back on every way out, including the early return of
        // a failed check; otherwise the short time-out would stay in force for later tests.
        const auto restoreSettings = qScopeGuard([saved] { settings() = saved; });
        if (situation == "silent") {
            // Overrides the port that applyToState has just set, so this must come after it. The
            // time-out of 1000 ms is the "1 seconds" in the expected message.
            appState().brokerPort = QString::number(silent.serverPort());
            settings().brokerTimeoutMs = 1000;
            settings().brokerTls = false; // the dev broker's plain TCP, where the answer is awaited
        }
        // Filled in only now, because the address is read from the state and the silent case has
        // just changed the port there.
        for (QString& text : messages)
            text.replace("{address}", appState().brokerAddress());
        const QString receipts = broker::startProcessPath(QStringLiteral("MaintainReceipts"));
        if (situation == "answers 0")
            markProcess(broker, receipts, {{"failing", true}});
        else if (situation == "script error")
            markProcess(broker, receipts,
                        {{"scriptError", QJsonObject{{"code", -2146828218}, {"description", "Permission denied"}}}});
        else if (situation == "unreachable")
            broker.stop();
        else if (situation == "refused")
            appState().brokerPassword = QStringLiteral("not the password");
        else if (situation == "cancelled")
            appState().brokerPassword.clear();
        test::ScriptedPrompter prompts;
        window->mnuReceipts_Click();
        // An unreachable broker's cause is the system's wording; only its beginning is fixed.
        if (situation == "unreachable") {
            QCOMPARE(prompts.texts().size(), 1);
            QVERIFY2(prompts.texts()[0].startsWith(messages[0]), qPrintable(prompts.texts()[0]));
            // Something must follow the colon: the message has to carry the cause and not just the
            // address.
            QVERIFY(prompts.texts()[0].size() > messages[0].size());
        } else {
            QCOMPARE(prompts.texts(), messages);
        }
        // The wait pointer showed while the broker was asked, and is gone again.
        QCOMPARE(prompts.busyStretches, situation == "cancelled" ? 0 : 1);
        // Back at zero, every start of the wait pointer has been matched by an end, also on the
        // failing paths.
        QCOMPARE(prompts.busyDepth, 0);
        for (const auto& message : std::as_const(prompts.messages)) {
            QCOMPARE(message.title, QStringLiteral("Velk"));
            QCOMPARE(message.buttons, MessageButtons::Ok);
        }
        // value(0) gives an empty string for the cancelled case, whose list is empty, where an
        // index would be out of range. The collected messages were compared above, so messages[0]
        // exists whenever this condition holds.
        if (messages.value(0).startsWith(requestFailed))
            QCOMPARE(prompts.messages[0].icon, MessageIcon::None);
        QCOMPARE(prompts.connectionParameterWindows, connectionWindows);
        // Only in these two cases does the statement reach the development broker. The silent case
        // talks to another port, a stopped broker logs nothing, a refused logon ends before the
        // statement, and without a password the command ends before the broker is asked.
        const bool sent = situation == "answers 0" || situation == "script error";
        QCOMPARE(broker.statements(), sent ? QStringList{receipts} : QStringList{});
    }

    // The active child is closed before anything goes to the broker, whatever the outcome; the
    // other children stay open.
    void startCommandClosesActiveChildFirst_data()
    {
        QTest::addColumn<bool>("answersOne");
        QTest::newRow("posted") << true;
        QTest::newRow("request failed") << false;
    }
    void startCommandClosesActiveChildFirst()
    {
        QFETCH(bool, answersOne);
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        broker.applyToState();
        markProcess(broker, broker::startProcessPath(QStringLiteral("MaintainReceipts")),
                    answersOne ? QJsonObject{} : QJsonObject{{"failing", true}});
        test::ScriptedPrompter prompts;
        // QPointer turns null when the sub-window is deleted, which is how the checks below tell a
        // closed child from one still open without touching a dead object.
        QPointer<QMdiSubWindow> behind = window->showChild(namedChild("behind"));
        QPointer<QMdiSubWindow> active = window->showChild(namedChild("active"));
        QCOMPARE(window->mdiArea()->currentSubWindow(), active.data());
        // The -1 means that no close was seen. The checks expect 0, so they fail both when the
        // child never closes and when a statement or message came before the close.
        int statementsAtClose = -1;
        int messagesAtClose = -1;
        // The watch sits on the inner widget, which receives its own close event when its
        // sub-window is closed. At that moment it takes the length of both logs.
        CloseWatch watch(active->widget(), [&] {
            statementsAtClose = broker.statements().size();
            messagesAtClose = prompts.messages.size();
        });
        window->entry("mnuReceipts")->trigger();
        QCOMPARE(statementsAtClose, 0);
        QCOMPARE(messagesAtClose, 0);
        QCOMPARE(prompts.texts(), QStringList{answersOne ? posted : requestFailed});
        QCOMPARE(broker.statements().size(), 1);
        // The closed sub-window is deleted later, from the event loop. This waits and handles
        // events until that has happened, where a plain check could come too early.
        QTRY_VERIFY(active.isNull());
        QVERIFY(!behind.isNull());
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);
    }

    void aboutKeepsTheActiveChild()
    {
        QPointer<QMdiSubWindow> active = window->showChild(namedChild("active"));
        QString title;
        queueModalHook([&](QDialog& dialog) {
            title = dialog.windowTitle();
            QVERIFY(dialog.parentWidget() == window.get());
            child<QPushButton>(dialog, "cmdOK")->click();
            QVERIFY(!dialog.isVisible());
        });
        window->entry("mnuAbout")->trigger();
        QCOMPARE(title, QStringLiteral("About Kestro"));
        // Carries out any deletion still waiting. Without this the child could look alive below
        // only because its deletion had not been handled yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!active.isNull());
        QVERIFY(active->isVisible());
    }

    // The single commands that close the active child and open their window.
    void singleCommandsCloseTheActiveChild_data()
    {
        QTest::addColumn<QString>("entry");
        // With modal set, the name is that of the dialog the hook receives; otherwise it is the
        // widget inside the new child window.
        QTest::addColumn<QString>("opens"); // a modal window's objectName, or a child's
        QTest::addColumn<bool>("modal");
        QTest::newRow("Login") << "mnuLogin" << "frmLogin" << true;
        QTest::newRow("Broker Connection") << "mnuLoginParam" << "frmLoginParams" << true;
        QTest::newRow("Users") << "mnuUsers" << "frmUsers" << false;
    }
    void singleCommandsCloseTheActiveChild()
    {
        QFETCH(QString, entry);
        QFETCH(QString, opens);
        QFETCH(bool, modal);
        appState().interfaceName = QStringLiteral("admin");
        test::UserDbFixture users({"admin"});
        test::ScriptedPrompter prompts;
        QPointer<QMdiSubWindow> behind = window->showChild(namedChild("behind"));
        QPointer<QMdiSubWindow> active = window->showChild(namedChild("active"));
        // Starts as true, so the check below fails if the hook never runs. A child counts as
        // closed when it is deleted or only hidden, since its deletion may still be waiting when
        // the dialog appears.
        bool activeOpenWhenShown = true;
        QString shownName;
        QWidget* shownParent = nullptr;
        if (modal) {
            queueModalHook([&](QDialog& dialog) {
                shownName = dialog.objectName();
                shownParent = dialog.parentWidget();
                activeOpenWhenShown = active && active->isVisible();
                dialog.reject();
            });
        }
        // For a modal window this returns only after the hook has rejected the dialog, so the
        // recorded values can be read straight away.
        window->entry(entry)->trigger();
        if (modal) {
            QCOMPARE(shownName, opens);
            QCOMPARE(shownParent, window.get());
            QVERIFY(!activeOpenWhenShown);
        } else {
            // The window opened last is the current one. Were nothing opened, the child left
            // behind could be current, and its object name would not match.
            QMdiSubWindow* child = window->mdiArea()->currentSubWindow();
            QVERIFY(child);
            QCOMPARE(child->widget()->objectName(), opens);
        }
        QTRY_VERIFY(active.isNull());
        QVERIFY(!behind.isNull());
        QCOMPARE(pendingModalHooks(), 0);
    }

    void exitClosesTheActiveChildAndEnds()
    {
        int ended = 0;
        bool activeOpenAtEnd = true;
        QPointer<QMdiSubWindow> active = window->showChild(namedChild("active"));
        // The handler lets the test run on after mnuExit and notes whether the child was still
        // open when the program was told to end. It refers to local variables, so cleanup has to
        // remove it.
        setEndProgramHandler([&] {
            ++ended;
            activeOpenAtEnd = active && active->isVisible();
        });
        window->entry("mnuExit")->trigger();
        QCOMPARE(ended, 1);
        QVERIFY(!activeOpenAtEnd);
    }

    void optionsListsTheOpenChildren()
    {
        QMenu* options = window->menu("mnuOption");
        // Gives the window list at the end of the menu as text, with "* " before the checked
        // entry. Entries are collected while the last separator passed is visible, so a hidden
        // separator means an empty list, as with no child open.
        auto listed = [&] {
            QStringList entries;
            bool afterSeparator = false;
            for (QAction* action : options->actions()) {
                if (action->isSeparator()) {
                    afterSeparator = action->isVisible();
                    continue;
                }
                if (afterSeparator)
                    entries << (action->isChecked() ? "* " : "  ") + action->text();
            }
            return entries;
        };
        QCOMPARE(listed(), QStringList());
        window->showChild(namedChild("Download Items"));
        // The child shown last becomes the active one, so "&2 Users" carries the mark, while the
        // numbers follow the order of opening.
        QMdiSubWindow* second = window->showChild(namedChild("Users"));
        QCOMPARE(listed(), QStringList({"  &1 Download Items", "* &2 Users"}));
        // Choosing an entry activates that window.
        for (QAction* action : options->actions())
            if (action->text() == QLatin1String("&1 Download Items"))
                action->trigger();
        QCOMPARE(window->mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("Download Items"));
        QCOMPARE(listed(), QStringList({"* &1 Download Items", "  &2 Users"}));
        second->close();
        // The menu is never opened in this test, so the signal that Qt sends before showing a menu
        // is sent by hand to bring the list up to date.
        Q_EMIT options->aboutToShow();
        QCOMPARE(listed(), QStringList({"* &1 Download Items"}));
        // The entries themselves are still there and in order.
        QCOMPARE(options->actions().first(), window->entry("mnuLoginParam"));
        // The fixed entries keep their places after the list has grown and shrunk: mnuLoginParam
        // first and mnuEvenView fourth.
        QCOMPARE(options->actions().at(3), window->entry("mnuEvenView"));
    }

    void resizeCentresTheActiveChild()
    {
        QMdiSubWindow* behind = window->showChild(namedChild("behind"));
        QMdiSubWindow* active = window->showChild(namedChild("active"));
        active->resize(300, 200);
        // Both children are put at the same corner, away from the centred position, so that only
        // the resize can explain a move of the active one.
        behind->move(3, 3);
        active->move(3, 3);
        window->resize(1000, 700);
        // Lets events still waiting after the resize be handled before the positions are read.
        QCoreApplication::processEvents();
        // Outer height 704 px = 10560 tw: top = (10560 - 1000 - 3000) / 2 = 3280 tw = 219 px;
        // client 1000 px: left = (15000 - 4500) / 2 = 5250 tw = 350 px.
        QCOMPARE(window->frameGeometry().height(), 704);
        // There are 15 tw to a pixel, so the child of 300 by 200 px counts as 4500 by 3000 tw. The
        // top of 3280 tw is 218.67 px, which is expected as 219, rounded and not cut off. These
        // figures hold only for the outer height checked just before.
        QCOMPARE(active->pos(), QPoint(350, 219));
        QCOMPARE(behind->pos(), QPoint(3, 3));
    }
};

KESTRO_GUI_TEST_MAIN(MainWindowTest)
#include "tst_mdiBoiList.moc"
