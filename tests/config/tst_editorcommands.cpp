/*
 * Runs commands of the main window against a fixture with its own broker, and checks which window
 * opens, which messages appear and whether unsaved edits hold up the program's exit. Each test
 * builds the fixture and then a ScriptedPrompter that records the messages, calls a menu handler
 * or sends a close event, and flushes deferred deletes before it looks at what is left. That flush
 * has to come before any check that a window is gone.
 */
#include "EditorFixture.h"
#include "config/gui/frmConfig.h"
#include "config/gui/frmERPParams.h"
#include "access/gui/ProgramExit.h"
#include "base/gui/ChildWindows.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/GuiTestMain.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

using namespace kestro;
using kestro::gui::mdiBoiList;

namespace {
// One menu command with what its window must show. The fixture is built for interfaceName; header,
// key and firstValue are compared exactly, including case.
struct ErpCommand {
    const char* name;
    // A pointer to a member function, so that one test body can call each command on the fixture's
    // main window.
    void (mdiBoiList::*handler)();
    const char* interfaceName;
    const char* header;
    const char* key;
    const char* firstValue; // the InterfaceName row
};

// The key and the first value are separate columns because they can differ, as with EPOSBankTrans
// and eposbanktrans. Two commands share the interface EPOS but open different parameters, so
// interfaceName alone does not identify a row.
const ErpCommand erpCommands[] = {
    {"Resax", &mdiBoiList::mnuErpParamResax_Click, "Resax", "ERP Parameters for Resax", "resax",
     "Resax"},
    {"Lon", &mdiBoiList::mnuErpParamLon_Click, "Lon", "ERP Parameters for Lon", "lon", "Lon"},
    {"EPOS journal vouchers", &mdiBoiList::mnuEParamJV_Click, "EPOS",
     "ERP Parameters for EPOS Journal vouchers", "EPOSJournalVoucher", "EPOSJournalVoucher"},
    {"EPOS bank transactions", &mdiBoiList::mnuEParamBT_Click, "EPOS",
     "ERP Parameters for EPOS Bank Transactions", "EPOSBankTrans", "eposbanktrans"},
    {"Twin", &mdiBoiList::mnuTwinERPParams_Click, "Twin", "ERP Parameters for Twin", "twin",
     "Twin"},
    {"Alcoa", &mdiBoiList::mnuAlcoaERPParams_Click, "Alcoa", "ERP Parameters for Alcoa", "alcoa",
     "alcoa"},
};

// Opens a plain child window to stand for whatever was active before the command.
QPointer<QWidget> openPreviousChild()
{
    // The QPointer turns null when the widget is destroyed, which is how the callers see that the
    // command removed the earlier window. Both callers build the fixture before they call this.
    QPointer<QWidget> previous = new QWidget;
    previous->setObjectName(QStringLiteral("previous"));
    gui::showChild(previous);
    return previous;
}
} // namespace

class EditorCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void erpParameterCommands_data()
    {
        QTest::addColumn<int>("index");
        // The rows carry an index, so ErpCommand need not be known to Qt's metatype system as a
        // column type.
        for (int i = 0; i < int(std::size(erpCommands)); ++i)
            QTest::newRow(erpCommands[i].name) << i;
    }
    void erpParameterCommands()
    {
        QFETCH(int, index);
        const ErpCommand& command = erpCommands[index];
        test::EditorFixture fixture(QLatin1String(command.interfaceName));
        test::ScriptedPrompter prompts;
        const QPointer<QWidget> previous = openPreviousChild();
        (fixture.main.get()->*command.handler)();
        test::EditorFixture::flushDeletes();
        QVERIFY(previous.isNull());
        QVERIFY(prompts.messages.isEmpty());
        QMdiSubWindow* active = gui::activeChild();
        QVERIFY(active);
        auto* window = qobject_cast<gui::frmERPParams*>(active->widget());
        QVERIFY(window);
        QCOMPARE(window->lblHeader->text(), QLatin1String(command.header));
        QCOMPARE(window->strLInterface, QLatin1String(command.key));
        // The first row is the InterfaceName, so more than one row shows that parameters were
        // loaded too. It also makes the access to row 0 below valid.
        QVERIFY(window->rowBoxes().size() > 1);
        QCOMPARE(window->rowBoxes()[0]->text(), QLatin1String(command.firstValue));
    }

    void erpParameterCommandWithoutFileLeavesNoWindow()
    {
        test::EditorFixture fixture(QStringLiteral("Alcoa"));
        // The broker keeps running and only the file is missing. The removal must succeed, which
        // proves that the fixture had provided the file under this name.
        QVERIFY(QFile::remove(fixture.broker->stateDir() +
                              QStringLiteral("/files/alcoa-parameters.xml")));
        test::ScriptedPrompter prompts;
        fixture.main->mnuAlcoaERPParams_Click();
        test::EditorFixture::flushDeletes();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("ERP parameter file not found!")});
        QVERIFY(fixture.main->findChildren<gui::frmERPParams*>().isEmpty());
    }

    // A broker that cannot be reached is told once, by the connection's failure; the window
    // goes without a second message.
    void erpParameterCommandWithTheBrokerDownTellsOnce()
    {
        test::EditorFixture fixture(QStringLiteral("Alcoa"));
        // Stopped only after the fixture is complete, so the command itself is the first to meet
        // the lost connection.
        fixture.broker->stop();
        test::ScriptedPrompter prompts;
        fixture.main->mnuAlcoaERPParams_Click();
        test::EditorFixture::flushDeletes();
        QCOMPARE(prompts.messages.size(), 1);
        // The exact wording is left open: the text must not blame a missing file, and it must name
        // the broker's port, which marks it as the connection's failure.
        QVERIFY2(!prompts.messages[0].text.contains(QLatin1String("not found")),
                 qPrintable(prompts.messages[0].text));
        QVERIFY2(prompts.messages[0].text.contains(fixture.broker->port()),
                 qPrintable(prompts.messages[0].text));
        QVERIFY(fixture.main->findChildren<gui::frmERPParams*>().isEmpty());
    }

    // The program's Exit closes the editors first: one whose unsaved edits the operator keeps
    // stays open, and so does the program.
    void programExitKeepsAnEditorWithKeptEdits_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("closeBox"); // the main window's close box instead of Exit
        QTest::newRow("Exit, edits kept") << false << false;
        QTest::newRow("Exit, edits discarded") << true << false;
        QTest::newRow("close box, edits kept") << false << true;
        QTest::newRow("close box, edits discarded") << true << true;
    }
    void programExitKeepsAnEditorWithKeptEdits()
    {
        QFETCH(bool, discard);
        QFETCH(bool, closeBox);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        int ends = 0;
        // Counts the requests to end the program instead of letting them end the test run.
        gui::setEndProgramHandler([&ends] { ++ends; });
        fixture.main->mnuWMSBrokerConfig_Click();
        const QPointer<gui::frmConfig> window = fixture.main->findChild<gui::frmConfig*>();
        QVERIFY(window);
        window->findChild<QLineEdit*>(QStringLiteral("txtEmail"))->setText(QStringLiteral("x@y"));
        // The answer must be queued before the close request, because the question comes up while
        // that request is being handled. Yes gives up the edits, No keeps them.
        prompts.queueAnswer(discard ? MessageAnswer::Yes : MessageAnswer::No);
        if (closeBox) {
            // The close box's request, as the window manager sends it.
            QCloseEvent request;
            // sendEvent returns only after the window has handled the event, so its accepted state
            // can be read straight away. It is refused when the edits are kept.
            QCoreApplication::sendEvent(fixture.main.get(), &request);
            QCOMPARE(request.isAccepted(), discard);
        } else {
            fixture.main->mnuExit_Click();
        }
        test::EditorFixture::flushDeletes();
        // The handler refers to the local variable ends and must not outlive this test.
        gui::setEndProgramHandler({});
        QCOMPARE(prompts.messages.size(), 1);
        // Only Exit with discarded edits calls the handler, and exactly once. With the close box
        // the accepted event is the whole answer, so the count stays 0 even when the edits are
        // discarded.
        QCOMPARE(ends, discard && !closeBox ? 1 : 0);
        QCOMPARE(window.isNull(), discard);
    }

    void brokerConfigurationCommand()
    {
        test::EditorFixture fixture(QStringLiteral("Fidaware"));
        test::ScriptedPrompter prompts;
        const QPointer<QWidget> previous = openPreviousChild();
        fixture.main->mnuWMSBrokerConfig_Click();
        test::EditorFixture::flushDeletes();
        QVERIFY(previous.isNull());
        QVERIFY(prompts.messages.isEmpty());
        QMdiSubWindow* active = gui::activeChild();
        QVERIFY(active);
        auto* window = qobject_cast<gui::frmConfig*>(active->widget());
        QVERIFY(window);
        // The header ends with the interface name the fixture was built for, while the window
        // title does not carry it.
        QCOMPARE(window->lblHeader->text(),
                 QStringLiteral("Broker configuation for interface Fidaware"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Broker Configuration"));
    }
};

KESTRO_GUI_TEST_MAIN(EditorCommandsTest)
#include "tst_editorcommands.moc"
