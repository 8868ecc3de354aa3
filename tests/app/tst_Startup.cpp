#include "ShellFixture.h"

#include "base/ApplicationState.h"
#include "base/BuildSettings.h"
#include "base/Settings.h"
#include "app/Startup.h"
#include "app/mdiBoiList.h"
#include "support/gui/GuiTestMain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace kestro;
using namespace kestro::gui;

// The start-up from splash to the event loop, with the login window filled by a hook.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        appState() = ApplicationState{};
        m_saved = settings();
        // The start-up reads this file, not whatever kestro.ini the machine has.
        // A file of each test's own: QSettings keeps what it read of an unchanged file.
        m_ini = m_dir.filePath(QStringLiteral("kestro-%1.ini").arg(++m_files));
        writeIni({});
        overrideSettingsPathForTesting(m_ini);
    }
    void cleanup()
    {
        clearModalHooks();
        overrideSettingsPathForTesting({});
        settings() = m_saved;
    }

    void closedLoginEndsBeforeTheEventLoop()
    {
        test::UserDbFixture users({"fidaware"});
        QStringList visibleAtLogin;
        QString captionAtLogin;
        // Should the program go on to its event loop after all, this ends it with 99.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        queueModalHook([&](QDialog& dialog) {
            guard.start(0);
            QCOMPARE(dialog.objectName(), QStringLiteral("frmLogin"));
            auto* window = qobject_cast<mdiBoiList*>(mainWindow());
            QVERIFY(window && window->isVisible());
            QCOMPARE(dialog.parentWidget(), window);
            QCOMPARE(window->size(), QSize(800, 533));
            captionAtLogin = window->windowTitle();
            for (const char* name : {"mnuFile", "mnuFidaware", "mnuEscon", "mnuOption", "mnuAdmin", "mnuHelp"})
                if (window->entry(QLatin1String(name))->isVisible())
                    visibleAtLogin << QLatin1String(name);
            // Not one splash left on screen.
            for (QWidget* top : QApplication::topLevelWidgets())
                QVERIFY(top->objectName() != QLatin1String("frmSplash") || !top->isVisible());
            dialog.reject();
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Main(*qApp), 0);
        QVERIFY(clock.elapsed() >= 1000); // the splash pause
        QCOMPARE(captionAtLogin, QStringLiteral("Kestro"));
        QCOMPARE(visibleAtLogin, QStringList({"mnuFile", "mnuOption", "mnuHelp"}));
        QCOMPARE(pendingModalHooks(), 0);
        QVERIFY(mainWindow() == nullptr);
    }

    void loginSetsCaptionAndMenus()
    {
        test::UserDbFixture users({"fidaware"});
        QString caption;
        bool fidawareShown = false;
        // Started by the login, so it runs once the program is on its event loop; ends it.
        QTimer onLoop;
        onLoop.setSingleShot(true);
        connect(&onLoop, &QTimer::timeout, [&] {
            // Also when a check below fails and returns: the test must end, not wait.
            const auto leave = qScopeGuard([] { QCoreApplication::exit(7); });
            auto* window = qobject_cast<mdiBoiList*>(mainWindow());
            QVERIFY(window);
            caption = window->windowTitle();
            fidawareShown = window->entry(QStringLiteral("mnuFidaware"))->isVisible();
        });
        queueModalHook([&](QDialog& dialog) {
            onLoop.start(0);
            test::loginHook(QStringLiteral("fidaware"))(dialog);
        });
        QCOMPARE(Main(*qApp), 7);
        QCOMPARE(caption, QStringLiteral("Kestro (Sweden)"));
        QVERIFY(fidawareShown);
        QCOMPARE(appState().interfaceName, QStringLiteral("fidaware"));
    }

    // Settings that are not valid are told once, before the login, each by its key and range;
    // the defaults are in force.
    void invalidSettingsAreToldBeforeTheLogin()
    {
        test::UserDbFixture users({"fidaware"});
        writeIni({"EventPollSeconds=4294968", "HistoryVersions=0",
                  "PasswordHashIterations=many", "BrokerTimeoutSeconds=3601"});
        QString told;
        QString title;
        bool warning = false;
        bool loginSecond = false;
        queueModalHook([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            QVERIFY(box);
            told = box->text();
            title = box->windowTitle();
            warning = box->icon() == QMessageBox::Warning;
        });
        queueModalHook([&](QDialog& dialog) {
            loginSecond = dialog.objectName() == QLatin1String("frmLogin");
            dialog.reject();
        });
        QCOMPARE(Main(*qApp), 0);
        QCOMPARE(pendingModalHooks(), 0);
        QVERIFY(loginSecond);
        QVERIFY(warning);
        QCOMPARE(title, QStringLiteral("Velk"));
        QVERIFY2(told.contains(m_ini), qPrintable(told));
        for (const char* part :
             {"EventPollSeconds must be a whole number of seconds from 0 to 86400, not "
              "\"4294968\"; 15 is used.",
              "HistoryVersions must be a whole number of versions from 1 to 100000, not \"0\"; "
              "200 is used.",
              "PasswordHashIterations must be a whole number of iterations from 1 to 2000000, "
              "not \"many\"; 1200000 is used.",
              "BrokerTimeoutSeconds must be a whole number of seconds from 1 to 3600, not "
              "\"3601\"; no broker call is made until it is corrected."})
            QVERIFY2(told.contains(QLatin1String(part)), part);
        QCOMPARE(settings().eventPollSeconds, 15);
        QCOMPARE(settings().historyVersions, 200);
        QCOMPARE(settings().passwordHashIterations, 1'200'000);
        QCOMPARE(settings().brokerTimeoutMs, 30'000);
    }

private:
    void writeIni(const QStringList& lines)
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& line : lines)
            file.write(line.toUtf8() + '\n');
    }

    QTemporaryDir m_dir;
    QString m_ini;
    int m_files = 0;
    InstallationSettings m_saved;
};

KESTRO_GUI_TEST_MAIN(StartupTest)
#include "tst_Startup.moc"
