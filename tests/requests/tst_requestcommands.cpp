/*
 * Calls the menu commands of mdiBoiList directly and checks which child window each one leaves in
 * the MDI area and how it is set up. The list commands are table driven: a row names its command
 * as text, handlerNamed turns that into a member pointer, and the remaining columns are compared
 * with the opened form. Placeholder windows show that a command replaces the open child and does
 * not add to it. Only openedWindowPostsItsTask runs a broker; the others stop at the windows.
 */
#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "requests/gui/frmBatchDownload.h"
#include "requests/gui/frmPeriodic.h"
#include "base/ApplicationState.h"
#include "app/mdiBoiList.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

using kestro::test::child;

using namespace kestro;
using namespace kestro::gui;

namespace {
using Handler = void (mdiBoiList::*)();

// Test rows carry the command as text, which needs no metatype for a member function pointer. An
// unknown name yields a null pointer that must not be called, so a command named in a row has to
// be listed in this table.
Handler handlerNamed(const QString& name)
{
    static const QHash<QString, Handler> handlers{
        {"mnuItemList_Click", &mdiBoiList::mnuItemList_Click},
        {"mnuEsconItemsList_Click", &mdiBoiList::mnuEsconItemsList_Click},
        {"mnuInboundList_Click", &mdiBoiList::mnuInboundList_Click},
        {"mnuOutList_Click", &mdiBoiList::mnuOutList_Click},
        {"mnuEsconOBList_Click", &mdiBoiList::mnuEsconOBList_Click},
        {"mnuProdOrderList_Click", &mdiBoiList::mnuProdOrderList_Click},
        {"mnuEsconPOList_Click", &mdiBoiList::mnuEsconPOList_Click},
        {"mnuMPSList_Click", &mdiBoiList::mnuMPSList_Click},
        {"mnuCapsList_Click", &mdiBoiList::mnuCapsList_Click},
        {"mnuPeriodic_Click", &mdiBoiList::mnuPeriodic_Click},
    };
    return handlers.value(name);
}

// Object names of the group boxes whose visibility is checked for each list. They must match the
// form exactly, since the result of findChild is used without a null check, and a frame not listed
// here goes unchecked.
const QStringList frames{"frGeneral", "frItems", "frInboundOutbound", "frMPS", "frPlanningData"};
} // namespace

class RequestCommandsTest : public QObject {
    Q_OBJECT
private:
    // Built anew by init and destroyed by cleanup, so child windows left open by one test are not
    // counted in the next.
    std::unique_ptr<mdiBoiList> m_window;

    // A child window that the next command must close first.
    QPointer<QMdiSubWindow> openPlaceholder()
    {
        auto* label = new QLabel(QStringLiteral("placeholder"));
        label->setWindowTitle(QStringLiteral("placeholder"));
        // The QPointer turns null when the sub-window is destroyed, which is how the tests see
        // that it has gone; a plain pointer would dangle.
        return m_window->showChild(label);
    }

private Q_SLOTS:
    void init()
    {
        // The interface and location are in place before the window is constructed, so whatever it
        // reads of them while being built or shown is already there.
        appState() = ApplicationState{};
        appState().interfaceName = QStringLiteral("Fidaware");
        appState().location = QStringLiteral("Sweden");
        m_window = std::make_unique<mdiBoiList>();
        m_window->resize(800, 533);
        m_window->show();
        // The visibility checks depend on this: isVisible on a child holds only when its ancestors
        // are shown too.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void listCommandsOpenTheBatchDownload_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("listTask");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("genFrom");
        QTest::addColumn<QString>("genTo");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Fidaware items") << "mnuItemList_Click" << 1 << "frItems"
                                        << "From Warehouse"
                                        << "To Warehouse"
                                        << "of Items"
                                        << "Download Items";
        // Expects just what the Fidaware items row does: two commands that have to lead to the
        // same form.
        QTest::newRow("ESCON items") << "mnuEsconItemsList_Click" << 1 << "frItems"
                                     << "From Warehouse"
                                     << "To Warehouse"
                                     << "of Items"
                                     << "Download Items";
        QTest::newRow("inbound orders") << "mnuInboundList_Click" << 2 << "frInboundOutbound"
                                        << "From"
                                        << "To"
                                        << "of Inbound Orders"
                                        << "Download Inbound Orders";
        QTest::newRow("outbound advice") << "mnuOutList_Click" << 3 << "frInboundOutbound"
                                         << "From"
                                         << "To"
                                         << "of Outbound Advice"
                                         << "Download Outbound Advice";
        // Shares task 3 and the frame with the outbound advice row; header and caption tell the
        // two apart, so the task number alone does not determine the texts.
        QTest::newRow("ESCON outbound orders") << "mnuEsconOBList_Click" << 3 << "frInboundOutbound"
                                               << "From"
                                               << "To"
                                               << "of Outbound Orders"
                                               << "Download Outbound Orders";
        QTest::newRow("production orders") << "mnuProdOrderList_Click" << 4 << "frGeneral"
                                           << "From Production Order"
                                           << "To Production Order"
                                           << "of Production Orders"
                                           << "Download Production Orders";
        // Among the expected values only the header differs from the row above, "of Production
        // Order" against "of Production Orders". The comparison is exact, so the ending counts.
        QTest::newRow("ESCON production orders") << "mnuEsconPOList_Click" << 4 << "frGeneral"
                                                 << "From Production Order"
                                                 << "To Production Order"
                                                 << "of Production Order"
                                                 << "Download Production Orders";
        QTest::newRow("MPS data") << "mnuMPSList_Click" << 6 << "frMPS"
                                  << "From Start Date"
                                  << "To End Date"
                                  << "of MPS Data"
                                  << "Download MPS Data";
        QTest::newRow("planning data") << "mnuCapsList_Click" << 7 << "frPlanningData"
                                       << "From"
                                       << "To"
                                       << "of Planning Data for Fidaware"
                                       << "Download Planning Data for Fidaware";
    }
    void listCommandsOpenTheBatchDownload()
    {
        QFETCH(QString, handler);
        QFETCH(int, listTask);
        QFETCH(QString, frame);
        QFETCH(QString, genFrom);
        QFETCH(QString, genTo);
        QFETCH(QString, header);
        QFETCH(QString, caption);
        // Taken before the command runs, so that its disappearance can be watched afterwards.
        const QPointer<QMdiSubWindow> before = openPlaceholder();
        QVERIFY(before);
        (m_window.get()->*handlerNamed(handler))();
        // QTRY_VERIFY keeps the event loop running until the condition holds or time runs out. A
        // closed window may be deleted only from that loop, so a plain QVERIFY could look too
        // early.
        QTRY_VERIFY(before.isNull());

        // currentSubWindow does not depend on the application being the active one, which a test
        // run cannot count on.
        QMdiSubWindow* subWindow = m_window->mdiArea()->currentSubWindow();
        QVERIFY(subWindow);
        auto* form = qobject_cast<frmBatchDownload*>(subWindow->widget());
        QVERIFY(form);
        QVERIFY(subWindow->isVisible());
        QCOMPARE(subWindow->windowTitle(), caption);
        // QCOMPARE wants the same type on both sides, hence the cast of the int column to the
        // qint16 of the form.
        QCOMPARE(form->gIindex, static_cast<qint16>(listTask));
        // The lead text is common to all rows and the column adds the rest, as in "Enter the
        // Parameters for Download of Items".
        QCOMPARE(form->lblHeader->text(),
                 QStringLiteral("Enter the Parameters for Download ") + header);
        QCOMPARE(form->lblGenFrom->text(), genFrom);
        QCOMPARE(form->lblGenTo->text(), genTo);
        // isVisibleTo asks about visibility relative to the form, whatever the windows around it
        // do. In the MPS row, for instance, frMPS has to be visible and the other four frames
        // hidden.
        for (const QString& name : frames)
            QCOMPARE(form->findChild<QGroupBox*>(name)->isVisibleTo(form), name == frame);
        QCOMPARE(m_window->mdiArea()->subWindowList().size(), 1);
    }

    // A window opened by its command posts to the broker of its interface.
    void openedWindowPostsItsTask()
    {
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        // Fills in the broker values only; the interface name is chosen separately in the next
        // line. Both have to precede the command, which opens a window for the interface of that
        // moment.
        broker.applyToState();
        appState().interfaceName = QStringLiteral("ESCON");
        test::ScriptedPrompter prompts;
        m_window->mnuEsconOBList_Click();
        auto* form =
            qobject_cast<frmBatchDownload*>(m_window->mdiArea()->currentSubWindow()->widget());
        QVERIFY(form);
        // Nothing is typed in this test, so the parameters expected further down are what the
        // default button alone produces. It has to be clicked before the batch button, which posts
        // them.
        child<QPushButton>(*form, "cmdIODefault")->click();
        child<QPushButton>(*form, "cmdIOBatch")->click();
        // The whole list is compared, so a second message would fail the test as well as a missing
        // one.
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("Request for batch download posted successfully!")});
        QString folder;
        // The expected statements are built under the name in lower case and must still equal
        // those posted under "ESCON": the spelling of the interface may not change the folder.
        appState().interfaceName = QStringLiteral("escon");
        // Returns the start statement and fills folder through its second argument, so the call
        // must come before folder is used.
        const QString start = broker::listTaskStatements(3, folder);
        QVERIFY(folder.startsWith(QLatin1String("\\CRVESCON\\")));
        // The log is compared complete and in order: parameters set, parameters read, task
        // started. A start sent ahead of its parameters or an extra statement would fail. The
        // blank before the closing parenthesis of the set call is part of the expected text.
        QCOMPARE(broker.statements(),
                 (QStringList{
                     folder + QStringLiteral(
                                  "gvListParams.set(\"1;101;;zzzzzzzzz;0;9999;0;9999;0;9999;1\" )"),
                     folder + QStringLiteral("gvListParams.get"), start}));
    }

    void exitClosesTheChildWindow()
    {
        m_window->mnuInboundList_Click();
        // Watches the sub-window and not the form inside it, because the exit button has to take
        // the frame away along with its contents.
        const QPointer<QMdiSubWindow> subWindow = m_window->mdiArea()->currentSubWindow();
        QVERIFY(subWindow);
        child<QPushButton>(*subWindow->widget(), "cmdExit")->click();
        QTRY_VERIFY(subWindow.isNull());
    }

    void periodicProcessesOpensItsWindow()
    {
        // Changed after init has built the window for another interface, so the command has to
        // work with the name current at the click. No broker runs here, so opening the window must
        // not need one.
        appState().interfaceName = QStringLiteral("finance");
        const QPointer<QMdiSubWindow> before = openPlaceholder();
        m_window->mnuPeriodic_Click();
        QTRY_VERIFY(before.isNull());
        QMdiSubWindow* subWindow = m_window->mdiArea()->currentSubWindow();
        QVERIFY(subWindow);
        auto* form = qobject_cast<frmPeriodic*>(subWindow->widget());
        QVERIFY(form);
        QCOMPARE(subWindow->windowTitle(), QStringLiteral("Set Periodic Processes"));
        QCOMPARE(form->cmbInterfaceName->count(), 3);
        // From here on form may be destroyed at any turn of the event loop, so the last check asks
        // the MDI area for its windows and leaves the pointer alone.
        form->cmdExit->click();
        QTRY_VERIFY(m_window->mdiArea()->subWindowList().isEmpty());
    }
};

KESTRO_GUI_TEST_MAIN(RequestCommandsTest)
#include "tst_requestcommands.moc"
