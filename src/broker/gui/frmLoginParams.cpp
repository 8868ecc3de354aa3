/*
 * Takes the four broker connection values from the operator and puts them into the application
 * state. The constructor builds the boxes and ends with the load step, which fills them from the
 * state or from defaults and asks the keyring for a kept logon. Done copies the boxes back into
 * the state and goes on only when the state counts as complete; it then has the server and port
 * remembered for the next login and lets the keyring helper keep or remove the logon. The caller
 * learns the result from one flag, which stays false unless Done got through.
 */
#include "broker/gui/frmLoginParams.h"

#include "access/UserDatabase.h"
#include "broker/ConnectionDefaults.h"
#include "broker/ConnectionReport.h"
#include "base/ApplicationState.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/gui/Controls.h"
#include "base/gui/Modal.h"
#include "base/gui/Accessibility.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestro::gui {

using namespace controls;

frmLoginParams::frmLoginParams(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoginParams"));
    setWindowTitle(QStringLiteral("Connection Parameters"));

    txtUid = textBox(this, "txtUid", 50);
    txtPwd = textBox(this, "txtPwd", 50, true);
    txtServer = textBox(this, "txtServer", 50);
    txtPort = textBox(this, "txtPort", 9);
    cmdDone = button(this, "cmdDone", QStringLiteral("Done"));
    cmdDone->setDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancel"));

    auto* heading = label(
        this, "Label1",
        QStringLiteral("Enter the User Id, Password and Server Address for connection to Broker Server"));
    heading->setWordWrap(true); // a large font wraps it instead of widening the window
    auto* form = new QFormLayout;
    form->addRow(label(this, "lblUid", QStringLiteral("User Id")), txtUid);
    form->addRow(label(this, "lblPassword", QStringLiteral("Password")), txtPwd);
    form->addRow(label(this, "Label2", QStringLiteral("Server Name")), txtServer);
    form->addRow(label(this, "lblPort", QStringLiteral("Port Number")), txtPort);
    // How the last connection really went (TLS version and verified peer, or what failed), so
    // nobody types a password believing it encrypted; before any, what this installation uses.
    const broker::ConnectionReport last = broker::lastConnection();
    QString connection = broker::connectionSummary(last);
    if (last.state == broker::ConnectionReport::State::None)
        connection += settings().brokerTls
                          ? QStringLiteral("; TLS with certificate verification is required")
                          : QStringLiteral("; plain TCP (BrokerTls=off), not encrypted");
    lblConnection = label(this, "lblConnection", connection);
    lblConnection->setWordWrap(true);
    // Lets the operator copy the text of a failed connection out of the window.
    lblConnection->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chkRemember = new QCheckBox(this);
    chkRemember->setObjectName(QStringLiteral("chkRemember"));
    // The helper works on these three widgets, so it is made after them, and before Form_Load,
    // which calls its load.
    keyringChoice = std::make_unique<RememberInKeyring>(chkRemember, txtUid, txtPwd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDone);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(chkRemember);
    layout->addWidget(lblConnection);
    layout->addLayout(buttons);

    connect(cmdDone, &QPushButton::clicked, this, &frmLoginParams::cmdDone_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLoginParams::cmdCancel_Click);
    bindEnterAndEscape(this, cmdDone, cmdCancel);
    Form_Load();
}

// Each call builds a fresh window from the application state. Closing it in another way than with
// an accepted Done leaves the flag false, as Form_Load set it.
bool frmLoginParams::run()
{
    frmLoginParams window(mainWindow());
    showModal(window);
    return window.blnSetParms;
}

void frmLoginParams::Form_Load()
{
    const ApplicationState& state = appState();
    blnSetParms = false;
    txtUid->setText(state.brokerUserId.isEmpty() ? QStringLiteral("SUPERUSER") : state.brokerUserId);
    txtPwd->setText(state.brokerPassword);
    txtServer->setText(state.brokerServer);
    // The default for this location and interface steps in only when the state has no port.
    txtPort->setText(state.brokerPort.isEmpty()
                         ? broker::defaultBrokerPort(state.location, state.interfaceName)
                         : state.brokerPort);
    // Asks with the boxes' values instead of the state's, so that a default port filled in just
    // above counts too. The answer comes later, so the focus below is chosen by what the boxes
    // hold now.
    keyringChoice->load(txtServer->text().trimmed(), txtPort->text().trimmed());
    // The cursor starts in the first box still to be filled in (mostly the password).
    if (QLineEdit* box = firstEmptyBox())
        box->setFocus(Qt::OtherFocusReason);
}

QLineEdit* frmLoginParams::firstEmptyBox() const
{
    // The order is that of the form, from top to bottom. Blanks count as empty because Done trims
    // each value: a server of three blanks would reach the state as an empty text.
    for (QLineEdit* box : {txtUid, txtPwd, txtServer, txtPort}) {
        if (box->text().trimmed().isEmpty())
            return box;
    }
    return nullptr;
}

void frmLoginParams::cmdDone_Click()
{
    ApplicationState& state = appState();
    state.brokerUserId = txtUid->text().trimmed();
    state.brokerPassword = txtPwd->text().trimmed();
    state.brokerServer = txtServer->text().trimmed();
    state.brokerPort = txtPort->text().trimmed();
    // The test is the state's own, which is why the boxes are copied into it first.
    if (!state.brokerParametersComplete()) {
        showMessage(QStringLiteral("Please enter all parameters."));
        if (QLineEdit* box = firstEmptyBox())
            focusAndSelect(box);
        return;
    }
    // Set before the save, so that a failure there does not turn an accepted entry into a
    // cancelled one.
    blnSetParms = true;
    try {
        // Of the broker values only the server and port are handed over; the broker user id and
        // password are not.
        access::UserDatabase().saveBrokerDefaults(state.interfaceName, state.location, state.userId,
                                                  state.brokerServer, state.brokerPort);
    } catch (const std::exception& failure) {
        // The values are taken for this session; only remembering them for the next login failed.
        showFailure(failure, QStringLiteral("The connection parameters could not be remembered "
                                            "for the next login: "));
    }
    // Needs the accepted logon in the state, and runs even when the save above failed with a
    // reported exception.
    keyringChoice->apply();
    accept();
}

void frmLoginParams::cmdCancel_Click()
{
    blnSetParms = false;
    reject();
}

} // namespace kestro::gui
