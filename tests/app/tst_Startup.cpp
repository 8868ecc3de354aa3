#include "ShellFixture.h"

#include "base/ApplicationState.h"
#include "base/BuildSettings.h"
#include "app/Startup.h"
#include "app/mdiBoiList.h"
#include "support/gui/GuiTestMain.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

using namespace kestro;
using namespace kestro::gui;

// The start-up from splash to the event loop, with the login window filled by a hook.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { appState() = ApplicationState{}; }
    void cleanup() { clearModalHooks(); }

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
            auto* window = qobject_cast<mdiBoiList*>(mainWindow());
            QVERIFY(window);
            caption = window->windowTitle();
            fidawareShown = window->entry(QStringLiteral("mnuFidaware"))->isVisible();
            QCoreApplication::exit(7);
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
};

KESTRO_GUI_TEST_MAIN(StartupTest)
#include "tst_Startup.moc"
