// The broker logon in the desktop keyring, against a real Secret Service: with-keyring.sh runs
// this program in a D-Bus session of its own with an unlocked gnome-keyring-daemon. What the
// keyring holds is checked with libsecret's own secret-tool, not with the code under test.

#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "broker/Runner.h"
#include "broker/gui/frmLoginParams.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/TempUserDb.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QUuid>
#include <optional>

using kestro::test::child;

using namespace kestro;
using kestro::gui::frmLoginParams;

namespace {

constexpr int keyringWaitMs = 10'000;

// The entry's name as the keyring's tools show it (documented in BrokerKeyring.h).
QString entryOf(const QString& operatorId, const QString& interfaceKey, const QString& address)
{
    return QStringLiteral("operator=%1;interface=%2;broker=%3")
        .arg(operatorId, interfaceKey, address);
}

// What the keyring holds for the entry, read with secret-tool; nothing when it holds nothing.
std::optional<QJsonObject> kept(const QString& entry)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"),
                QStringLiteral("Kestro broker logon"), QStringLiteral("user"), entry});
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished();
        qWarning("secret-tool did not answer");
        return std::nullopt;
    }
    if (tool.exitCode() != 0)
        return std::nullopt;
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
}

// A password no other test uses, so finding it in a file can only mean this program wrote it.
QString uniquePassword()
{
    return QStringLiteral("kr-") + QUuid::createUuid().toString(QUuid::Id128).left(20);
}

QLineEdit* box(QWidget& window, const char* name)
{
    return child<QLineEdit>(window, name);
}
QCheckBox* remember(QWidget& window)
{
    return child<QCheckBox>(window, "chkRemember");
}

// The operator alice, logged in to Fidaware at Sweden; server and port as her right offers them.
void newSession(const QString& server, const QString& port)
{
    appState() = ApplicationState{};
    appState().userId = QStringLiteral("alice");
    appState().interfaceName = QStringLiteral("Fidaware");
    appState().location = QStringLiteral("Sweden");
    appState().brokerServer = server;
    appState().brokerPort = port;
}

} // namespace

class BrokerKeyringTest : public QObject {
    Q_OBJECT
    test::TempUserDb userDb;
    QStringList passwordsUsed;

    // Opens the window and waits until the keyring has answered it.
    static void waitForKeyring(frmLoginParams& window)
    {
        QTRY_VERIFY_WITH_TIMEOUT(remember(window)->isEnabled(), keyringWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        userDb.addInterface(QStringLiteral("Fidaware"), QStringLiteral("Sweden"));
        userDb.addUser(QStringLiteral("alice"), QStringLiteral("pw"));
        userDb.grant(QStringLiteral("alice"), QStringLiteral("Fidaware"), QStringLiteral("Sweden"));
    }

    // Run on its own in a session bus that does not exist (tests/CMakeLists.txt).
    void noKeyringDisablesTheBoxWithTheReason()
    {
        newSession(QStringLiteral("broker1"), QStringLiteral("7251"));
        frmLoginParams window;
        QTRY_VERIFY_WITH_TIMEOUT(remember(window)->text().contains(QLatin1String("no keyring")),
                                 keyringWaitMs);
        QVERIFY(!remember(window)->isEnabled());
        QVERIFY(!remember(window)->isChecked());
        QVERIFY2(!remember(window)->toolTip().isEmpty(), "the keyring's own words say why");
        // The window works without it.
        box(window, "txtPwd")->setText(QStringLiteral("secret"));
        child<QPushButton>(window, "cmdDone")->click();
        QVERIFY(window.blnSetParms);
    }

    void storedThenFilledAtTheNextSession()
    {
        QVERIFY2(qEnvironmentVariableIsSet("KESTRO_TEST_HOME"),
                 "run through tests/keyring/with-keyring.sh");
        const QString password = uniquePassword();
        passwordsUsed << password;
        const QString entry = entryOf(QStringLiteral("alice"), QStringLiteral("fidaware"),
                                      QStringLiteral("broker1:7251"));
        newSession(QStringLiteral("broker1"), QStringLiteral("7251"));
        {
            frmLoginParams window;
            waitForKeyring(window);
            QVERIFY2(!remember(window)->isChecked(), "the box is off while nothing is kept");
            QCOMPARE(remember(window)->text(), QStringLiteral("Remember in the keyring"));
            box(window, "txtUid")->setText(QStringLiteral("OPERATOR7"));
            box(window, "txtPwd")->setText(password);
            remember(window)->setChecked(true);
            child<QPushButton>(window, "cmdDone")->click();
            QVERIFY(window.blnSetParms);
        }
        QTRY_VERIFY_WITH_TIMEOUT(kept(entry).has_value(), keyringWaitMs);
        QCOMPARE(kept(entry)->value(QLatin1String("user")).toString(), QStringLiteral("OPERATOR7"));
        QCOMPARE(kept(entry)->value(QLatin1String("password")).toString(), password);

        newSession(QStringLiteral("broker1"), QStringLiteral("7251"));
        frmLoginParams next;
        waitForKeyring(next);
        QVERIFY(remember(next)->isChecked());
        QCOMPARE(box(next, "txtUid")->text(), QStringLiteral("OPERATOR7"));
        QCOMPARE(box(next, "txtPwd")->text(), password);

        // Another broker address is another entry: nothing is offered there.
        newSession(QStringLiteral("broker2"), QStringLiteral("7251"));
        frmLoginParams elsewhere;
        waitForKeyring(elsewhere);
        QVERIFY(!remember(elsewhere)->isChecked());
        QCOMPARE(box(elsewhere, "txtPwd")->text(), QString());
    }

    void clearingTheBoxRemovesTheLogon()
    {
        const QString entry = entryOf(QStringLiteral("alice"), QStringLiteral("fidaware"),
                                      QStringLiteral("broker1:7251"));
        QVERIFY2(kept(entry).has_value(), "kept by the test before");
        newSession(QStringLiteral("broker1"), QStringLiteral("7251"));
        {
            frmLoginParams window;
            waitForKeyring(window);
            QVERIFY(remember(window)->isChecked());
            remember(window)->setChecked(false);
            child<QPushButton>(window, "cmdDone")->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!kept(entry).has_value(), keyringWaitMs);
        newSession(QStringLiteral("broker1"), QStringLiteral("7251"));
        frmLoginParams next;
        waitForKeyring(next);
        QVERIFY(!remember(next)->isChecked());
        QCOMPARE(box(next, "txtPwd")->text(), QString());
    }

    void aRefusedLogonIsRemoved()
    {
        test::DevBroker broker;
        QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
        test::ScriptedPrompter prompts;
        const QString wrong = uniquePassword();
        passwordsUsed << wrong;
        const QString entry =
            entryOf(QStringLiteral("alice"), QStringLiteral("fidaware"), broker.address());
        newSession(broker.host(), broker.port());
        {
            frmLoginParams window;
            waitForKeyring(window);
            box(window, "txtUid")->setText(broker.user());
            box(window, "txtPwd")->setText(wrong);
            remember(window)->setChecked(true);
            child<QPushButton>(window, "cmdDone")->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(kept(entry).has_value(), keyringWaitMs);

        QCOMPARE(broker::startProcess(QStringLiteral("MaintainReceipts")).kind,
                 broker::BrokerOutcome::Kind::RefusedLogon);
        QCOMPARE(prompts.texts(), QStringList{broker::refusedLoginMessage});
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!kept(entry).has_value(), keyringWaitMs);

        // The operator chose to keep this logon: the box stays on for the corrected one.
        frmLoginParams again;
        waitForKeyring(again);
        QVERIFY(remember(again)->isChecked());
        box(again, "txtPwd")->setText(broker.password());
        child<QPushButton>(again, "cmdDone")->click();
        QTRY_VERIFY_WITH_TIMEOUT(kept(entry).has_value(), keyringWaitMs);
        QCOMPARE(kept(entry)->value(QLatin1String("password")).toString(), broker.password());
        QCOMPARE(broker::startProcess(QStringLiteral("MaintainReceipts")).kind,
                 broker::BrokerOutcome::Kind::Done);
    }

    // Last: nothing of the logons above reached a file, under the home (where the keyring
    // daemon keeps its encrypted file) or in the program's folder or the user database.
    void thePasswordsAreInNoFile()
    {
        QVERIFY(!passwordsUsed.isEmpty());
        QStringList files;
        for (const QString& root :
             {qEnvironmentVariable("KESTRO_TEST_HOME"), QFileInfo(userDb.path()).absolutePath()}) {
            QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (walk.hasNext())
                files << walk.next();
        }
        QDirIterator beside(programFolder(), QDir::Files | QDir::Hidden);
        while (beside.hasNext())
            files << beside.next();
        QVERIFY(files.size() > 2); // the keyring's file and the user database at least
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            for (const QString& password : passwordsUsed) {
                QVERIFY2(!content.contains(password.toUtf8()), qPrintable(path));
                QVERIFY2(!content.contains(QByteArray(
                             reinterpret_cast<const char*>(password.utf16()), password.size() * 2)),
                         qPrintable(path));
            }
        }
    }
};

KESTRO_GUI_TEST_MAIN(BrokerKeyringTest)
#include "tst_brokerkeyring.moc"
