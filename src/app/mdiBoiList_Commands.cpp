// The main window's own commands: File, the start commands, Broker Connection, Users and About.
#include "app/mdiBoiList.h"

#include "access/gui/ProgramExit.h"
#include "access/gui/frmLogin.h"
#include "access/gui/frmUsers.h"
#include "broker/Runner.h"
#include "broker/gui/frmLoginParams.h"
#include "monitor/notify/SessionWatch.h"
#include "base/InterfaceKeys.h"
#include "base/Prompter.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Modal.h"
#include "app/frmAbout.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kestro::gui {

namespace {
const QString postedMessage = QStringLiteral(
    "Request has been posted to the server, the process may take time depending on the volume of "
    "data.\r\nPlease check your mailbox or the Event Viewer for indication of process completion.");
const QString requestFailedMessage =
    QStringLiteral("Request failed, please try again or contact Administrator!");
} // namespace

void mdiBoiList::startCommand(const QString& processKey)
{
    closeActiveChild();
    const broker::BrokerOutcome outcome = broker::startProcess(processKey);
    using Kind = broker::BrokerOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
        showMessage(postedMessage);
        break;
    case Kind::Declined:
        showMessage(requestFailedMessage);
        break;
    case Kind::Failed:
        // What went wrong on the way to the broker (a time-out, a refused connection, an unknown
        // host, with the address) follows the request's own text.
        showMessage(requestFailedMessage + QStringLiteral("\r\n\r\n") + outcome.detail);
        break;
    case Kind::Cancelled:
        showMessage(outcome.detail);
        break;
    case Kind::RefusedLogon: // already told
    case Kind::NotSent:      // the operator cancelled the connection parameters window
        break;
    }
}

void mdiBoiList::mnuLogin_Click()
{
    closeActiveChild();
    // A successful login switches the menus; the caption stays as start-up set it.
    frmLogin login(this);
    // A new operator's session starts: the previous one's failure watch ends with it.
    connect(&login, &frmLogin::interfaceMenusRequested, this,
            [] { monitor::sessionWatch().stop(); });
    connect(&login, &frmLogin::interfaceMenusRequested, this, &mdiBoiList::showInterfaceMenus);
    showModal(login);
}

bool mdiBoiList::closeChildren()
{
    if (QMdiArea* area = gui::childArea()) {
        for (QMdiSubWindow* frame : area->subWindowList())
            if (frame->isVisible() && !frame->close())
                return false;
    }
    return true;
}

void mdiBoiList::mnuExit_Click()
{
    // The children close before the program ends; one that stays open (an editor whose unsaved
    // edits the operator keeps) keeps the program open too.
    if (closeChildren())
        endProgram();
}

void mdiBoiList::closeEvent(QCloseEvent* event)
{
    if (!closeChildren()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void mdiBoiList::mnuReceipts_Click() { startCommand(QStringLiteral("MaintainReceipts")); }
void mdiBoiList::mnuOutUpdateAdv_Click() { startCommand(QStringLiteral("UpdateOutboundAdvice")); }
void mdiBoiList::mnuCapsChange_Click() { startCommand(QStringLiteral("planningdatafwchange")); }
void mdiBoiList::mnuChangerepCompl_Click() { startCommand(QStringLiteral("RepOrdrCmpl")); }
void mdiBoiList::mnuChangeMats_Click() { startCommand(QStringLiteral("MaterialIssue")); }
void mdiBoiList::mnuCreateHours_Click() { startCommand(QStringLiteral("HoursAcc")); }
void mdiBoiList::mnuCrtInvAdjOrd_Click() { startCommand(QStringLiteral("createinventoryadjustmentorders")); }
void mdiBoiList::mnuProdGuidenDownload_Click() { startCommand(interfaces::produktguiden); }
void mdiBoiList::mnuResaxCreate_Click() { startCommand(interfaces::resax); }
void mdiBoiList::mnuLonCreate_Click() { startCommand(interfaces::lon); }
void mdiBoiList::mnuEposCreate_Click() { startCommand(interfaces::epos); }
void mdiBoiList::mnuTwinCreate_Click() { startCommand(interfaces::twin); }
void mdiBoiList::mnuAlcoaProcessFile_Click() { startCommand(QStringLiteral("AlcoaProcessFile")); }
void mdiBoiList::mnuAlcoaPOCreate_Click() { startCommand(QStringLiteral("AlcoaPO")); }
void mdiBoiList::mnuAlcoaPRCreate_Click() { startCommand(QStringLiteral("AlcoaReceipt")); }
void mdiBoiList::mnuAlcoaReport_Click() { startCommand(QStringLiteral("AlcoaProcessReport")); }
void mdiBoiList::mnuEdiprocess_Click() { startCommand(QStringLiteral("EdiProcessFile")); }

void mdiBoiList::mnuLoginParam_Click()
{
    closeActiveChild();
    frmLoginParams::run();
}

void mdiBoiList::mnuUsers_Click()
{
    closeActiveChild();
    showChild(new frmUsers);
}

void mdiBoiList::mnuAbout_Click()
{
    frmAbout about(this);
    showModal(about);
}

} // namespace kestro::gui
