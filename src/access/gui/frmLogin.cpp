/*
 * Logs an operator in and lets him change his password, in one dialog whose change panel covers
 * the login fields. The constructor builds both parts and then runs Form_Load, which reads the
 * location's interfaces from the user database and ends the program if that fails. The OK button
 * leads through cmdDone_Click to checkLogin, which checks the password, then the user's right to
 * the chosen interface, and puts that interface with its broker defaults into the application
 * state. The Change button leads through cmdChange_Click to changePassword, which checks the old
 * password the same way before it stores the new one.
 */
#include "access/gui/frmLogin.h"

#include "access/PasswordHasher.h"
#include "base/Wait.h"
#include "access/UserDatabase.h"
#include "access/gui/ProgramExit.h"
#include "base/ApplicationState.h"
#include "base/BuildSettings.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/Controls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace kestro::gui {

using namespace controls;
using access::PasswordHasher;
using access::UserDatabase;

namespace {
constexpr int boxLength = 50;
// Applied to the trimmed text: "  abcde  " is nine characters as typed but counts as 5 and is
// refused, while "abcdef" counts as 6 and passes.
constexpr int minimumPasswordLength = 6;

// Tells the operator what is wrong and puts him back in the box to correct, its text selected so
// that typing replaces it. Answers false, for the checks that stop there.
bool refuse(const QString& text, QLineEdit* box)
{
    showMessage(text);
    focusAndSelect(box);
    return false;
}
} // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));

    txtUid = textBox(this, "txtUid", boxLength);
    txtPwd = textBox(this, "txtPwd", boxLength, true);
    cmbInterface = new QComboBox(this);
    cmbInterface->setObjectName(QStringLiteral("cmbInterface"));
    cmbInterface->setEditable(false);
    cmdDone = button(this, "cmdDone", QStringLiteral("OK"));
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancel"));
    cmdChangePwd = button(this, "cmdChangePwd", QStringLiteral("Change Password"));

    auto* fields = new QFormLayout;
    fields->addRow(label(this, "lblUid", QStringLiteral("User Id")), txtUid);
    fields->addRow(label(this, "lblPassword", QStringLiteral("Password")), txtPwd);
    fields->addRow(label(this, "Label2", QStringLiteral("Interface")), cmbInterface);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDone);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdChangePwd);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "Label1", QStringLiteral("Enter the User Id and Password")));
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // The change-password panel lies over the login fields while it is shown.
    frChangePwd = new QFrame(this);
    frChangePwd->setObjectName(QStringLiteral("frChangePwd"));
    frChangePwd->setFrameShape(QFrame::StyledPanel);
    frChangePwd->setAutoFillBackground(true);
    // The panel's controls are children of frChangePwd, not of the dialog, so hiding or showing
    // the panel takes them along.
    txtOldPwd = textBox(frChangePwd, "txtOldPwd", boxLength, true);
    txtNewPwd = textBox(frChangePwd, "txtNewPwd", boxLength, true);
    txtConfirmPwd = textBox(frChangePwd, "txtConfirmPwd", boxLength, true);
    cmdChange = button(frChangePwd, "cmdChange", QStringLiteral("Change"));
    cmdPwdCancel = button(frChangePwd, "cmdPwdCancel", QStringLiteral("Cancel"));
    auto* changeFields = new QFormLayout;
    changeFields->addRow(label(frChangePwd, "Label4", QStringLiteral("Old Password")), txtOldPwd);
    changeFields->addRow(label(frChangePwd, "Label3", QStringLiteral("New Password")), txtNewPwd);
    changeFields->addRow(label(frChangePwd, "Label5", QStringLiteral("Confirm Password")),
                         txtConfirmPwd);
    auto* changeButtons = new QHBoxLayout;
    changeButtons->addStretch();
    changeButtons->addWidget(cmdChange);
    changeButtons->addWidget(cmdPwdCancel);
    auto* changeLayout = new QVBoxLayout(frChangePwd);
    changeLayout->addWidget(label(frChangePwd, "Label6", QStringLiteral("Change Password")));
    changeLayout->addLayout(changeFields);
    changeLayout->addLayout(changeButtons);
    frChangePwd->hide();
    // Room for whichever of the two is larger, since the panel covers the whole window.
    setMinimumSize(layout->sizeHint().expandedTo(frChangePwd->sizeHint()));

    // One chain serves both parts: Tab skips hidden controls, which leaves out the panel's while
    // it is hidden, and showChangePanel takes the login controls out while it is shown.
    setTabOrder(txtUid, txtPwd);
    setTabOrder(txtPwd, cmbInterface);
    setTabOrder(cmbInterface, cmdDone);
    setTabOrder(cmdDone, cmdCancel);
    setTabOrder(cmdCancel, cmdChangePwd);
    setTabOrder(cmdChangePwd, txtOldPwd);
    setTabOrder(txtOldPwd, txtNewPwd);
    setTabOrder(txtNewPwd, txtConfirmPwd);
    setTabOrder(txtConfirmPwd, cmdChange);
    setTabOrder(cmdChange, cmdPwdCancel);
    cmdDone->setDefault(true);
    // Recorded while the panel is still hidden, because showChangePanel overwrites these policies
    // with Qt::NoFocus and needs the original of each control to put back.
    for (QWidget* covered : std::initializer_list<QWidget*>{txtUid, txtPwd, cmbInterface, cmdDone,
                                                            cmdCancel, cmdChangePwd})
        m_coveredFocus.emplace_back(covered, covered->focusPolicy());

    connect(txtUid, &QLineEdit::textChanged, this, &frmLogin::txtUid_Change);
    connect(cmdDone, &QPushButton::clicked, this, &frmLogin::cmdDone_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    connect(cmdChangePwd, &QPushButton::clicked, this, &frmLogin::cmdChangePwd_Click);
    connect(cmdChange, &QPushButton::clicked, this, &frmLogin::cmdChange_Click);
    connect(cmdPwdCancel, &QPushButton::clicked, this, &frmLogin::cmdPwdCancel_Click);

    // Comes last because it fills the controls made above and relies on their connections. As it
    // runs inside the constructor, a message about a failed load appears before this window is
    // shown.
    Form_Load();
}

// The panel belongs to no layout, so nothing else would keep it covering the window when the size
// changes.
void frmLogin::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    frChangePwd->setGeometry(rect());
}

// Offers the user id and password held in the application state, where cmdDone_Click keeps them
// after a successful login. If a handler is installed for endProgram, that call returns and the
// constructor finishes although the interfaces did not load.
void frmLogin::Form_Load()
{
    cmdChangePwd->setEnabled(false);
    const ApplicationState& state = appState();
    txtUid->setText(state.userId);
    txtPwd->setText(state.loginPassword);
    // setText emits textChanged only when the text really changes. With no remembered user id the
    // box stays empty and no signal comes, so the button's state is settled here in either case.
    txtUid_Change();
    if (!loadInterfaces())
        endProgram();
}

void frmLogin::txtUid_Change() { cmdChangePwd->setEnabled(!txtUid->text().trimmed().isEmpty()); }

// Fills the interface list and selects the entry to start with. Answers false after telling the
// operator about a failure. The list is read before the combo box is cleared, so a database
// failure leaves the box as it was. An empty list counts as a failure only when no interface is
// remembered from before.
bool frmLogin::loadInterfaces()
{
    ApplicationState& state = appState();
    try {
        // Kept in the state because checkLogin reads the user's rights for this same location
        // later.
        state.location = buildLocation();
        const QStringList names = UserDatabase().listLoginInterfaces(state.location);
        cmbInterface->clear();
        cmbInterface->addItems(names);
        if (state.interfaceName.isEmpty()) {
            if (names.isEmpty())
                throw Failure(QStringLiteral("No interface is defined for the location %1.")
                                  .arg(state.location));
            cmbInterface->setCurrentIndex(0);
        } else {
            // The search stops at the first match: if the third name is the remembered one, found
            // becomes 2. If none matches it stays -1, nothing is selected, and checkLogin then
            // works with an empty interface name until the operator picks one.
            int found = -1;
            for (int i = 0; i < names.size() && found < 0; ++i) {
                if (names[i].trimmed() == state.interfaceName)
                    found = i;
            }
            cmbInterface->setCurrentIndex(found);
        }
        return true;
    } catch (const std::exception& failure) {
        showMessage(failureMessage(failure, QStringLiteral("Failure in application startup. ")) +
                    QLatin1Char('\n') + QStringLiteral("Please contact your administrator."));
        return false;
    }
}

// Closes the window only after a successful login; after a refusal it stays open for another try.
// The id is trimmed and lowered before the administrator test, so " Admin " with an empty password
// gets past the check here and goes on to checkLogin.
void frmLogin::cmdDone_Click()
{
    if (txtUid->text().isEmpty()) {
        refuse(QStringLiteral("please enter User Id"), txtUid);
        return;
    }
    // The administrator may submit an empty password; checkLogin still verifies it.
    if (txtUid->text().trimmed().toLower() != access::administratorId && txtPwd->text().isEmpty()) {
        refuse(QStringLiteral("Enter the Password"), txtPwd);
        return;
    }
    OK = checkLogin();
    if (!OK)
        return;
    ApplicationState& state = appState();
    // Kept without surrounding blanks: the broker defaults are remembered under this id.
    state.userId = txtUid->text().trimmed();
    state.loginPassword = txtPwd->text();
    accept();
}

namespace {
// The hash takes about two seconds by design: it runs on a worker while the window paints and
// the operator may cancel.
bool verifyWhileWaiting(const QString& typed, const QString& entry)
{
    // The texts are captured by value: the worker gets its own copies and does not depend on the
    // caller's variables.
    return runWhileWaiting<bool>(QStringLiteral("the password check"), [typed, entry] {
        return PasswordHasher::verifyPassword(typed, entry);
    });
}
} // namespace

// Runs the checks in order: the user exists, the password fits, the user has rights at this
// location, and the chosen interface is among them. The first that fails shows its message and
// answers false. The state is written only after the last check, so a refused login keeps the
// previous interface and broker values.
bool frmLogin::checkLogin()
{
    const QString userId = txtUid->text().trimmed();
    const QString password = txtPwd->text().trimmed();
    ApplicationState& state = appState();
    const bool granted = guarded([&] {
        const UserDatabase db;
        const auto entry = db.findPasswordEntry(userId);
        if (!entry)
            return refuse(QStringLiteral("User id not present."), txtUid);
        if (!verifyWhileWaiting(password, *entry))
            return refuse(QStringLiteral("Password not correct, please try again"), txtPwd);
        const QList<access::UserRight> rights = db.listUserRights(userId, state.location);
        if (rights.isEmpty())
            return refuse(QStringLiteral("Invalid User Id or Password. Please try again."), txtUid);
        // With nothing selected the name is empty, so the search below decides that case too and
        // no separate check is needed.
        const QString chosen = cmbInterface->currentIndex() < 0 ? QString()
                                                                : cmbInterface->currentText();
        const auto right = std::find_if(rights.cbegin(), rights.cend(), [&](const auto& r) {
            return r.interfaceName == chosen;
        });
        if (right == rights.cend()) {
            showMessage(QStringLiteral("You do not have access for \"") + chosen +
                        QLatin1Char('"'));
            return false;
        }
        state.interfaceName = chosen;
        state.brokerServer = right->defaultServer;
        state.brokerPort = right->defaultPort;
        return true;
    });
    if (!granted)
        return false;
    // Emitted only once the state holds the new interface and broker values. cmdDone_Click stores
    // the user id and password after this, so a slot called directly from here still sees the
    // earlier ones.
    Q_EMIT interfaceMenusRequested();
    return true;
}

void frmLogin::cmdCancel_Click() { endProgram(); }

void frmLogin::cmdChangePwd_Click()
{
    showChangePanel(true);
    txtOldPwd->setFocus(Qt::OtherFocusReason);
}

void frmLogin::cmdPwdCancel_Click() { showChangePanel(false); }

// Switches between the two parts of the window. Visibility, focus policies and the default button
// have to change together; otherwise Tab or Enter would reach controls that lie hidden under the
// panel.
void frmLogin::showChangePanel(bool shown)
{
    frChangePwd->setGeometry(rect());
    frChangePwd->setVisible(shown);
    // While the panel covers the login fields, Tab keeps to the panel's own controls.
    for (const auto& [covered, policy] : m_coveredFocus)
        covered->setFocusPolicy(shown ? Qt::NoFocus : policy);
    if (shown)
        frChangePwd->raise();
    else
        focusAndSelect(txtPwd); // after a change, the new password is typed here
    // Enter presses the button of the part that is in front.
    cmdChange->setDefault(shown);
    cmdDone->setDefault(!shown);
}

// Checks what can be judged from the boxes alone, before the slow password check: all filled, new
// one confirmed, different from the old, long enough. The panel closes only when changePassword
// answers true; otherwise it stays open with the typed texts for correction.
void frmLogin::cmdChange_Click()
{
    const QString oldPwd = txtOldPwd->text();
    const QString newPwd = txtNewPwd->text();
    const QString confirmPwd = txtConfirmPwd->text();
    if (oldPwd.isEmpty() || newPwd.isEmpty() || confirmPwd.isEmpty()) {
        showMessage(QStringLiteral("Please fill in all the fields."));
        return;
    }
    if (newPwd != confirmPwd) {
        refuse(QStringLiteral("Your new password is not confirmed. Please enter again."),
               txtNewPwd);
        return;
    }
    if (oldPwd == newPwd) {
        refuse(QStringLiteral("Your new password cannot be same as old one."), txtNewPwd);
        return;
    }
    // Counted as it will be stored, without surrounding blanks: six blanks are no password.
    if (newPwd.trimmed().size() < minimumPasswordLength) {
        refuse(QStringLiteral("Password should be atleast 6 characters long."), txtNewPwd);
        return;
    }
    if (changePassword()) {
        showMessage(QStringLiteral("Password changed successfully!"));
        showChangePanel(false);
    }
}

// Verifies the old password against the stored entry and then replaces that entry. Works on the
// user id in the covered login box, which is why cmdChangePwd is enabled only while that box holds
// more than blanks.
bool frmLogin::changePassword()
{
    const QString userId = txtUid->text().trimmed();
    const QString oldPwd = txtOldPwd->text().trimmed();
    const QString newPwd = txtNewPwd->text().trimmed();
    return guarded([&] {
        const UserDatabase db;
        const auto entry = db.findPasswordEntry(userId);
        if (!entry)
            return refuse(QStringLiteral("Invalid User Id. Please try again."), txtUid);
        if (!verifyWhileWaiting(oldPwd, *entry))
            return refuse(QStringLiteral("Invalid password, please try again."), txtOldPwd);
        // The hash is an argument of setPasswordEntry, so it is complete before the database is
        // written. If the wait ends in an exception, the old entry stays in place.
        db.setPasswordEntry(userId, runWhileWaiting<QString>(
                                        QStringLiteral("the new password's hash"),
                                        [newPwd] { return PasswordHasher::hashPassword(newPwd); }));
        return true;
    });
}

} // namespace kestro::gui
