/*
 * Drives the login dialog through its own widgets and checks the messages, the focus, the shared
 * application state and the stored password entries that follow. Before each test and each data
 * row, init builds a new user database, a recorder for messages and a counter in place of ending
 * the program; cleanup takes them down. Work on a window that is up has to be queued as a modal
 * hook before showModal, which runs the hook and returns only after the window is done; runLogin
 * keeps that order. Several hooks copy what the window shows into locals, which the test compares
 * once the modal call is back.
 */
#include "support/gui/Controls.h"

#include "access/PasswordHasher.h"
#include "access/gui/ProgramExit.h"
#include "access/gui/frmLogin.h"
#include "base/ApplicationState.h"
#include "base/BuildSettings.h"
#include "support/ScriptedPrompter.h"
#include "support/TempUserDb.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <memory>

using kestro::appState;
using kestro::ApplicationState;
using kestro::MessageButtons;
using kestro::MessageIcon;
using kestro::access::PasswordHasher;
using kestro::gui::frmLogin;
using kestro::test::child;
using kestro::test::ScriptedPrompter;
using kestro::test::TempUserDb;

namespace {
QLineEdit* box(QWidget& w, const char* name) { return child<QLineEdit>(w, name); }
QPushButton* button(QWidget& w, const char* name) { return child<QPushButton>(w, name); }

void chooseInterface(QWidget& w, const QString& name)
{
    auto* combo = child<QComboBox>(w, "cmbInterface");
    // findText gives -1 for a name the list does not hold, and setCurrentIndex(-1) then leaves
    // nothing selected, so a mistyped interface name shows up as a failed login check and not
    // here.
    combo->setCurrentIndex(combo->findText(name));
}

// What the window showed after a button was pressed, read while it was still up.
struct Seen {
    QString focus;
    QString selected;
    QString focusText;
};

// Has to be called inside a modal hook: the focus widget is null as soon as no window of the
// application is active, and the window may be gone once showModal returns.
Seen look()
{
    Seen seen;
    if (QWidget* focus = QApplication::focusWidget()) {
        seen.focus = focus->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
            seen.selected = edit->selectedText();
            seen.focusText = edit->text();
        }
    }
    return seen;
}

// Focus checks and key clicks need an active window, and the window system grants activation
// asynchronously, so this waits for it before the test touches a widget.
void activate(QDialog& d)
{
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
}
} // namespace

// Qt Test calls the private slots in the order of their declaration. init and cleanup run around
// each test and each data row, and a slot ending in _data fills the table for the test whose name
// it extends.
class tst_frmLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithTheLocationsInterfaces();
    void reopenedWindowIsPrefilled();
    void interfaceNoLongerOfferedIsNotSelected();
    void failedLoadEndsTheProgram_data();
    void failedLoadEndsTheProgram();
    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void successfulLogin_data();
    void successfulLogin();
    void databaseFailureDuringLogin();
    void cancelEndsTheProgramAndCloseBoxDoesNot();
    void changePasswordButtonFollowsTheUserId();
    void tabOrder();
    void changePanelShowsAndHides();
    void passwordChangeRules_data();
    void passwordChangeRules();
    void passwordChangeKeepsTheLoginBoxes();

private:
    // Shows a new login window modally; `work` fills it and presses its buttons.
    void runLogin(const std::function<void(frmLogin&)>& work);
    std::unique_ptr<TempUserDb> m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    int m_ends = 0;
};

// Seeds one user per case the login distinguishes: bob with two interfaces in Sweden, carol with
// rights in Denmark only, dave with none, and admin with an empty password.
void tst_frmLogin::init()
{
    // The state is global and the window prefills itself from it, so a login left over from the
    // test before would change what the next window shows.
    appState() = ApplicationState();
    kestro::overrideBuildLocationForTesting(QStringLiteral("Sweden"));
    m_db = std::make_unique<TempUserDb>();
    // Three of these four are offered in Sweden: fidaware, escon and admin, whose location is
    // "both". epos belongs to Denmark and stays out.
    m_db->addInterface("fidaware", "Sweden");
    m_db->addInterface("escon", "Sweden");
    m_db->addInterface("admin", "both");
    m_db->addInterface("epos", "Denmark");
    m_db->addUser("bob", "secret1");
    // The blanks around server and port matter: successfulLogin expects "srv" and "7251", so they
    // must be gone once a login has stored the two.
    m_db->grant("bob", "fidaware", "Sweden", " srv ", " 7251 ");
    m_db->grant("bob", "escon", "Sweden");
    m_db->addUser("admin", "");
    m_db->grant("admin", "admin", "Sweden");
    m_db->grant("admin", "fidaware", "Sweden", "adminsrv", "1");
    m_db->addUser("carol", "secret1");
    m_db->grant("carol", "epos", "Denmark");
    m_db->addUser("dave", "secret1");
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_ends = 0;
    // Counts instead of ending the program. The lambda holds this, so cleanup has to take it out
    // again.
    kestro::gui::setEndProgramHandler([this] { ++m_ends; });
}

void tst_frmLogin::cleanup()
{
    // A hook still waiting means that a window the test counted on was never shown modally.
    QCOMPARE(kestro::gui::pendingModalHooks(), 0);
    kestro::gui::clearModalHooks();
    kestro::gui::setEndProgramHandler({});
    m_prompter.reset();
    m_db.reset();
    kestro::overrideBuildLocationForTesting(QString());
}

// The hook is queued first because showModal does not return while the window is up. What it
// captures by reference stays valid, since it runs inside that call. Many callers leave the window
// open when work ends, so they have to read what they need before then.
void tst_frmLogin::runLogin(const std::function<void(frmLogin&)>& work)
{
    // The constructor already reads appState and the user database, so a test has to prepare both
    // before it calls runLogin.
    frmLogin dialog;
    kestro::gui::queueModalHook([&](QDialog& shown) {
        activate(shown);
        work(dialog);
    });
    kestro::gui::showModal(dialog);
}

void tst_frmLogin::opensWithTheLocationsInterfaces()
{
    frmLogin dialog;
    QCOMPARE(appState().location, QStringLiteral("Sweden"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    auto* combo = child<QComboBox>(dialog, "cmbInterface");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    QCOMPARE(entries, m_db->db().listLoginInterfaces("Sweden"));
    QCOMPARE(entries.size(), 3);
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(!combo->isEditable());
    QVERIFY(!button(dialog, "cmdChangePwd")->isEnabled());
    // isVisibleTo asks whether the panel would show if the dialog did. Plain isVisible would be
    // false for a dialog that was never shown and prove nothing.
    QVERIFY(!child<QFrame>(dialog, "frChangePwd")->isVisibleTo(&dialog));
    QVERIFY(!dialog.OK);
    QCOMPARE(box(dialog, "txtUid")->maxLength(), 50);
    QCOMPARE(box(dialog, "txtPwd")->maxLength(), 50);
    // Each character of a password shows as "*".
    for (const char* name : {"txtPwd", "txtOldPwd", "txtNewPwd", "txtConfirmPwd"}) {
        box(dialog, name)->setText("pw1");
        QCOMPARE(box(dialog, name)->displayText(), QStringLiteral("***"));
        box(dialog, name)->clear();
    }
    QCOMPARE(m_ends, 0);
    QVERIFY(m_prompter->messages.isEmpty());
}

void tst_frmLogin::reopenedWindowIsPrefilled()
{
    appState().userId = "bob";
    // The leading blank must come back unchanged: the password is remembered as typed, not
    // trimmed.
    appState().loginPassword = " secret1";
    appState().interfaceName = "escon";
    frmLogin dialog;
    QCOMPARE(box(dialog, "txtUid")->text(), QStringLiteral("bob"));
    QCOMPARE(box(dialog, "txtPwd")->text(), QStringLiteral(" secret1"));
    QCOMPARE(child<QComboBox>(dialog, "cmbInterface")->currentText(), QStringLiteral("escon"));
    QVERIFY(button(dialog, "cmdChangePwd")->isEnabled());
}

void tst_frmLogin::interfaceNoLongerOfferedIsNotSelected()
{
    // resax was never added to this database, so the remembered name matches no entry, and the
    // list stays without a selection instead of falling back to the first one.
    appState().interfaceName = "resax";
    runLogin([&](frmLogin& d) {
        QCOMPARE(child<QComboBox>(d, "cmbInterface")->currentIndex(), -1);
        box(d, "txtUid")->setText("bob");
        box(d, "txtPwd")->setText("secret1");
        button(d, "cmdDone")->click();
        QVERIFY(d.isVisible());
    });
    // User and password are right, so the login gets as far as the interface. With index -1 the
    // current text is empty, which leaves nothing between the quotes.
    QCOMPARE(m_prompter->texts(), QStringList{"You do not have access for \"\""});
    QCOMPARE(appState().interfaceName, QStringLiteral("resax"));
}

void tst_frmLogin::failedLoadEndsTheProgram_data()
{
    QTest::addColumn<bool>("fileMissing");
    QTest::addColumn<QString>("description");
    QTest::newRow("no user database") << true << "does not exist";
    QTest::newRow("no interface at the location") << false << "No interface is defined for the location Sweden.";
}

void tst_frmLogin::failedLoadEndsTheProgram()
{
    QFETCH(bool, fileMissing);
    QFETCH(QString, description);
    // The damage is done before the window is constructed, since the constructor does the loading.
    // In the second variant the file is intact but only epos in Denmark is left, so Sweden has
    // nothing to offer.
    if (fileMissing)
        QVERIFY(QFile::remove(m_db->path()));
    else
        m_db->exec("delete from interfaces where location in ('Sweden', 'both')");
    frmLogin dialog;
    QCOMPARE(m_ends, 1);
    QCOMPARE(m_prompter->messages.size(), 1);
    const auto& message = m_prompter->messages.first();
    QVERIFY2(message.text.startsWith("Failure in application startup. ") &&
                 message.text.contains(description) &&
                 message.text.endsWith("\nPlease contact your administrator."),
             qPrintable(message.text));
    QCOMPARE(message.title, QStringLiteral("Velk"));
    QCOMPARE(message.buttons, MessageButtons::Ok);
    QCOMPARE(message.icon, MessageIcon::None);
}

// The input of a row satisfies the checks that come before the one it is meant to fail: carol's
// password, for instance, is right, so her message can only come from the missing rights in
// Sweden.
void tst_frmLogin::checksInTheirOrder_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("iface");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // empty: the focus stays on the interface list
    QTest::newRow("no user id") << "" << "secret1" << "fidaware" << "please enter User Id" << "txtUid";
    QTest::newRow("no password") << "bob" << "" << "fidaware" << "Enter the Password" << "txtPwd";
    QTest::newRow("blank password is a password") << "bob" << "  " << "fidaware"
                                                  << "Password not correct, please try again" << "txtPwd";
    QTest::newRow("user id of blanks") << "   " << "x" << "fidaware" << "User id not present." << "txtUid";
    QTest::newRow("unknown user") << "nobody" << "x" << "fidaware" << "User id not present." << "txtUid";
    QTest::newRow("wrong password") << "bob" << "secret2" << "fidaware"
                                    << "Password not correct, please try again" << "txtPwd";
    QTest::newRow("password case counts") << "bob" << "Secret1" << "fidaware"
                                          << "Password not correct, please try again" << "txtPwd";
    QTest::newRow("rights only elsewhere") << "carol" << "secret1" << "fidaware"
                                           << "Invalid User Id or Password. Please try again." << "txtUid";
    QTest::newRow("no rights at all") << "dave" << "secret1" << "fidaware"
                                      << "Invalid User Id or Password. Please try again." << "txtUid";
    // The interface admin is offered in Sweden through its location "both", so bob can choose it,
    // but he has no grant for it. This check alone leaves the focus where it was.
    QTest::newRow("not this interface") << "bob" << "secret1" << "admin"
                                        << "You do not have access for \"admin\"" << "";
    // admin gets in with an empty password box, but once something is typed it is compared, and
    // "x" does not match.
    QTest::newRow("admin with a password typed") << "admin" << "x" << "admin"
                                                 << "Password not correct, please try again" << "txtPwd";
}

void tst_frmLogin::checksInTheirOrder()
{
    QFETCH(QString, uid);
    QFETCH(QString, pwd);
    QFETCH(QString, iface);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const ApplicationState before = appState();
    Seen seen;
    bool stillOpen = false;
    bool ok = true;
    runLogin([&](frmLogin& d) {
        QSignalSpy spy(&d, &frmLogin::interfaceMenusRequested);
        box(d, "txtUid")->setText(uid);
        box(d, "txtPwd")->setText(pwd);
        chooseInterface(d, iface);
        // Puts the focus on a known widget first; click() does not move it, so any other focus
        // afterwards was set by the failed check.
        child<QComboBox>(d, "cmbInterface")->setFocus();
        button(d, "cmdDone")->click();
        seen = look();
        stillOpen = d.isVisible();
        ok = d.OK;
        QCOMPARE(spy.count(), 0);
    });
    QVERIFY(stillOpen);
    QVERIFY(!ok);
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(m_prompter->messages.first().title, QStringLiteral("Velk"));
    QCOMPARE(m_prompter->messages.first().buttons, MessageButtons::Ok);
    QCOMPARE(m_prompter->messages.first().icon, MessageIcon::None);
    if (focus.isEmpty()) {
        QCOMPARE(seen.focus, QStringLiteral("cmbInterface"));
    } else {
        QCOMPARE(seen.focus, focus);
        QCOMPARE(seen.selected, seen.focusText); // the whole text, so typing replaces it
    }
    QCOMPARE(appState().interfaceName, before.interfaceName);
    QCOMPARE(appState().userId, before.userId);
    QCOMPARE(appState().brokerServer, before.brokerServer);
}

void tst_frmLogin::successfulLogin_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("iface");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("storedUid");
    QTest::newRow("password") << "bob" << "secret1" << "fidaware" << "srv" << "7251" << "bob";
    // The id is trimmed before it is stored, and the password is matched without its blanks though
    // it is kept with them.
    QTest::newRow("password with blanks, NULL defaults") << " bob " << "  secret1  " << "escon" << ""
                                                         << "" << "bob";
    QTest::newRow("admin without password") << "admin" << "" << "admin" << "" << "" << "admin";
    // admin is recognised in capitals too. The trimmed id keeps the typed case, while server and
    // port come from the grant stored under "admin".
    QTest::newRow("ADMIN in capitals with blanks") << " ADMIN " << "" << "fidaware" << "adminsrv"
                                                   << "1" << "ADMIN";
}

void tst_frmLogin::successfulLogin()
{
    QFETCH(QString, uid);
    QFETCH(QString, pwd);
    QFETCH(QString, iface);
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, storedUid);
    // Preset so that the end of the test can tell what a login touches: the broker user and
    // password stay, while "old" gives way to the granted server, even when that is empty as for
    // escon.
    appState().brokerUserId = "brokeruser";
    appState().brokerPassword = "brokerpw";
    appState().brokerServer = "old";
    frmLogin dialog;
    QSignalSpy menus(&dialog, &frmLogin::interfaceMenusRequested);
    // The connected lambda runs during the emit, so this holds the interface name as a receiver of
    // the signal would find it. The name has to be in place by then, not just after the window
    // closes.
    QString interfaceAtSignal;
    connect(&dialog, &frmLogin::interfaceMenusRequested, this,
            [&] { interfaceAtSignal = appState().interfaceName; });
    // Not done through runLogin, because this test needs the result of showModal and the dialog
    // itself after it has closed.
    kestro::gui::queueModalHook([&](QDialog&) {
        box(dialog, "txtUid")->setText(uid);
        box(dialog, "txtPwd")->setText(pwd);
        chooseInterface(dialog, iface);
        button(dialog, "cmdDone")->click();
    });
    QCOMPARE(kestro::gui::showModal(dialog), int(QDialog::Accepted));
    QVERIFY(m_prompter->messages.isEmpty());
    QVERIFY(dialog.OK);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(interfaceAtSignal, iface);
    const ApplicationState& s = appState();
    QCOMPARE(s.interfaceName, iface);
    QCOMPARE(s.location, QStringLiteral("Sweden"));
    QCOMPARE(s.brokerServer, server);
    QCOMPARE(s.brokerPort, port);
    QCOMPARE(s.userId, storedUid);
    QCOMPARE(s.loginPassword, pwd);
    QCOMPARE(s.brokerUserId, QStringLiteral("brokeruser"));
    QCOMPARE(s.brokerPassword, QStringLiteral("brokerpw"));
    QCOMPARE(m_ends, 0);
}

void tst_frmLogin::databaseFailureDuringLogin()
{
    runLogin([&](frmLogin& d) {
        // Removed after the constructor has loaded the interfaces, so that startup succeeds and
        // the failure falls into the login.
        QVERIFY(QFile::remove(m_db->path()));
        box(d, "txtUid")->setText("bob");
        box(d, "txtPwd")->setText("secret1");
        button(d, "cmdDone")->click();
        QVERIFY(d.isVisible());
        QVERIFY(!d.OK);
    });
    QCOMPARE(m_prompter->messages.size(), 1);
    QVERIFY2(m_prompter->messages.first().text.contains(m_db->path()),
             qPrintable(m_prompter->messages.first().text));
    QVERIFY(appState().interfaceName.isEmpty());
}

void tst_frmLogin::cancelEndsTheProgramAndCloseBoxDoesNot()
{
    runLogin([&](frmLogin& d) { button(d, "cmdCancel")->click(); });
    QCOMPARE(m_ends, 1);

    appState().userId = "bob";
    appState().interfaceName = "escon";
    const ApplicationState before = appState();
    frmLogin dialog;
    kestro::gui::queueModalHook([&](QDialog&) {
        box(dialog, "txtUid")->setText("admin");
        dialog.close();
    });
    QCOMPARE(kestro::gui::showModal(dialog), int(QDialog::Rejected));
    QVERIFY(!dialog.OK);
    // Still the one call from Cancel above: closing the window ends the dialog with Rejected but
    // not the program.
    QCOMPARE(m_ends, 1);
    QCOMPARE(appState().userId, before.userId);
    QCOMPARE(appState().interfaceName, before.interfaceName);
}

// The rule is that the id holds something besides blanks. The button follows a text set by code as
// well, so no window has to be shown.
void tst_frmLogin::changePasswordButtonFollowsTheUserId()
{
    frmLogin dialog;
    auto* uid = box(dialog, "txtUid");
    auto* change = button(dialog, "cmdChangePwd");
    uid->setText("   ");
    QVERIFY(!change->isEnabled());
    uid->setText(" b ");
    QVERIFY(change->isEnabled());
    uid->clear();
    QVERIFY(!change->isEnabled());
}

// Tab runs through the login fields, and only through the panel's own while it covers them.
void tst_frmLogin::tabOrder()
{
    QStringList login;
    QStringList panel;
    runLogin([&](frmLogin& d) {
        // Notes the focused widget before each Tab. Six rounds cover the six login fields once;
        // the panel has five, so its sixth entry shows that Tab wraps round to txtOldPwd.
        const auto tabThrough = [](QStringList& order) {
            for (int i = 0; i < 6; ++i) {
                order.append(QApplication::focusWidget()->objectName());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        };
        // With an empty user id cmdChangePwd would be disabled: Tab would skip it and click()
        // would do nothing.
        box(d, "txtUid")->setText("bob");
        box(d, "txtUid")->setFocus();
        tabThrough(login);
        button(d, "cmdChangePwd")->click();
        tabThrough(panel);
        button(d, "cmdPwdCancel")->click();
        // Closing the panel puts the focus on txtPwd, so one Tab has to reach the interface list
        // again and not a field of the hidden panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(look().focus, QStringLiteral("cmbInterface"));
    });
    QCOMPARE(login, (QStringList{"txtUid", "txtPwd", "cmbInterface", "cmdDone", "cmdCancel",
                                 "cmdChangePwd"}));
    QCOMPARE(panel, (QStringList{"txtOldPwd", "txtNewPwd", "txtConfirmPwd", "cmdChange",
                                 "cmdPwdCancel", "txtOldPwd"}));
}

void tst_frmLogin::changePanelShowsAndHides()
{
    runLogin([&](frmLogin& d) {
        auto* panel = child<QFrame>(d, "frChangePwd");
        box(d, "txtUid")->setText("bob");
        button(d, "cmdChangePwd")->click();
        QVERIFY(panel->isVisible());
        QCOMPARE(look().focus, QStringLiteral("txtOldPwd"));
        box(d, "txtOldPwd")->setText("a");
        box(d, "txtNewPwd")->setText("b");
        button(d, "cmdPwdCancel")->click();
        QVERIFY(!panel->isVisible());
        QCOMPARE(box(d, "txtOldPwd")->text(), QStringLiteral("a"));
        QCOMPARE(box(d, "txtNewPwd")->text(), QStringLiteral("b"));
        // Back in the login fields, where the new password is typed.
        QCOMPARE(look().focus, QStringLiteral("txtPwd"));
    });
    QVERIFY(m_prompter->messages.isEmpty());
}

void tst_frmLogin::passwordChangeRules_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("confirmPwd");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // empty: not moved by the check
    QTest::newRow("old empty") << "bob" << "" << "newpass1" << "newpass1"
                               << "Please fill in all the fields." << "";
    QTest::newRow("confirmation empty") << "bob" << "secret1" << "newpass1" << ""
                                        << "Please fill in all the fields." << "";
    QTest::newRow("not confirmed") << "bob" << "secret1" << "newpass1" << "newpass2"
                                   << "Your new password is not confirmed. Please enter again."
                                   << "txtNewPwd";
    QTest::newRow("same as old") << "bob" << "secret1" << "secret1" << "secret1"
                                 << "Your new password cannot be same as old one." << "txtNewPwd";
    QTest::newRow("five characters") << "bob" << "secret1" << "abcde" << "abcde"
                                     << "Password should be atleast 6 characters long." << "txtNewPwd";
    // Length is counted after trimming: six blanks count as none, and "  abc  " in the next row as
    // three of its seven characters.
    QTest::newRow("six blanks") << "bob" << "secret1" << "      " << "      "
                                << "Password should be atleast 6 characters long." << "txtNewPwd";
    QTest::newRow("short inside blanks") << "bob" << "secret1" << "  abc  " << "  abc  "
                                         << "Password should be atleast 6 characters long." << "txtNewPwd";
    QTest::newRow("unknown user") << "nobody" << "secret1" << "newpass1" << "newpass1"
                                  << "Invalid User Id. Please try again." << "txtUid";
    QTest::newRow("wrong old password") << "bob" << "secret2" << "newpass1" << "newpass1"
                                        << "Invalid password, please try again." << "txtOldPwd";
    QTest::newRow("changed") << "bob" << "secret1" << "newpass1" << "newpass1"
                             << "Password changed successfully!" << "";
    QTest::newRow("changed, blanks around") << " bob " << " secret1 " << " newpass1 " << " newpass1 "
                                            << "Password changed successfully!" << "";
}

void tst_frmLogin::passwordChangeRules()
{
    QFETCH(QString, uid);
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    QFETCH(QString, confirmPwd);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const bool changes = message == QLatin1String("Password changed successfully!");
    Seen seen;
    bool panelShown = false;
    runLogin([&](frmLogin& d) {
        box(d, "txtUid")->setText(uid);
        button(d, "cmdChangePwd")->click();
        box(d, "txtOldPwd")->setText(oldPwd);
        box(d, "txtNewPwd")->setText(newPwd);
        box(d, "txtConfirmPwd")->setText(confirmPwd);
        button(d, "cmdChange")->click();
        seen = look();
        panelShown = child<QFrame>(d, "frChangePwd")->isVisible();
        QVERIFY(!d.OK);
        QVERIFY(d.isVisible());
    });
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(panelShown, !changes);
    if (!focus.isEmpty()) {
        QCOMPARE(seen.focus, focus);
        QCOMPARE(seen.selected, seen.focusText);
    }
    // Read for bob whatever user the row names, so the row for "nobody" also shows that his
    // password was not touched. Exactly one of the two passwords may match: "secret1" until the
    // change, "newpass1" after it.
    const QString entry = *m_db->db().findPasswordEntry("bob");
    QCOMPARE(PasswordHasher::verifyPassword("secret1", entry), !changes);
    QCOMPARE(PasswordHasher::verifyPassword("newpass1", entry), changes);
    QVERIFY(appState().userId.isEmpty()); // a change logs no one in
}

void tst_frmLogin::passwordChangeKeepsTheLoginBoxes()
{
    runLogin([&](frmLogin& d) {
        box(d, "txtUid")->setText("bob");
        box(d, "txtPwd")->setText("secret1");
        button(d, "cmdChangePwd")->click();
        box(d, "txtOldPwd")->setText("secret1");
        box(d, "txtNewPwd")->setText("newpass1");
        box(d, "txtConfirmPwd")->setText("newpass1");
        button(d, "cmdChange")->click();
        // A change leaves the login box alone, so it still holds the old password and the first
        // Done has to fail.
        QCOMPARE(box(d, "txtPwd")->text(), QStringLiteral("secret1"));
        // The old password no longer logs in; the new one does.
        button(d, "cmdDone")->click();
        QVERIFY(d.isVisible());
        box(d, "txtPwd")->setText("newpass1");
        button(d, "cmdDone")->click();
        QVERIFY(!d.isVisible());
        QVERIFY(d.OK);
    });
    QCOMPARE(m_prompter->texts(), (QStringList{"Password changed successfully!",
                                              "Password not correct, please try again"}));
}

// A class with Q_OBJECT defined in a .cpp file needs its moc output included after it, or its
// meta-object is missing and Qt Test has no slots to call.
KESTRO_GUI_TEST_MAIN(tst_frmLogin)
#include "tst_frmLogin.moc"
