#include "broker/gui/frmLoginParams.h"

#include "access/UserDatabase.h"
#include "broker/ConnectionDefaults.h"
#include "shell/ApplicationState.h"
#include "shell/Prompter.h"
#include "shell/gui/Modal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestro::gui {

namespace {
QLineEdit* makeBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    return box;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

frmLoginParams::frmLoginParams(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoginParams"));
    setWindowTitle(QStringLiteral("Connection Parameters"));

    txtUid = makeBox(this, "txtUid", 50);
    txtPwd = makeBox(this, "txtPwd", 50);
    txtPwd->setEchoMode(QLineEdit::Password);
    txtServer = makeBox(this, "txtServer", 50);
    txtPort = makeBox(this, "txtPort", 9);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);
    cmdDone->setObjectName(QStringLiteral("cmdDone"));
    cmdDone->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* heading = makeLabel(
        this, "Label1",
        QStringLiteral("Enter the User Id, Password and Server Address for connection to Broker Server"));
    heading->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(makeLabel(this, "lblUid", QStringLiteral("User Id")), txtUid);
    form->addRow(makeLabel(this, "lblPassword", QStringLiteral("Password")), txtPwd);
    form->addRow(makeLabel(this, "Label2", QStringLiteral("Server Name")), txtServer);
    form->addRow(makeLabel(this, "lblPort", QStringLiteral("Port Number")), txtPort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDone);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdDone, &QPushButton::clicked, this, &frmLoginParams::cmdDone_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLoginParams::cmdCancel_Click);
    Form_Load();
}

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
    txtPort->setText(state.brokerPort.isEmpty()
                         ? broker::defaultBrokerPort(state.location, state.interfaceName)
                         : state.brokerPort);
}

void frmLoginParams::cmdDone_Click()
{
    ApplicationState& state = appState();
    state.brokerUserId = txtUid->text().trimmed();
    state.brokerPassword = txtPwd->text().trimmed();
    state.brokerServer = txtServer->text().trimmed();
    state.brokerPort = txtPort->text().trimmed();
    if (!state.brokerParametersComplete()) {
        showMessage(QStringLiteral("Please enter all parameters."));
        return;
    }
    blnSetParms = true;
    try {
        access::UserDatabase().saveBrokerDefaults(state.interfaceName, state.location, state.userId,
                                                  state.brokerServer, state.brokerPort);
    } catch (const Failure& failure) {
        // The values are taken for this session; only remembering them for the next login failed.
        showMessage(QStringLiteral("The connection parameters could not be remembered for the next login: ") +
                    failure.description());
    }
    accept();
}

void frmLoginParams::cmdCancel_Click()
{
    blnSetParms = false;
    reject();
}

} // namespace kestro::gui
