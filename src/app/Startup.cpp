/*
 * Runs the program from settings to exit code: splash, main window, login, then Qt's event loop.
 * Settings, prompter and icon are in place before the first window appears, and the main window
 * stands behind the login as its parent. A login that ends without OK returns 0 and the event loop
 * never starts.
 */
#include "app/Startup.h"

#include "access/gui/frmLogin.h"
#include "base/ApplicationState.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/gui/Modal.h"
#include "app/Logo.h"
#include "app/WidgetPrompter.h"
#include "app/frmSplash.h"
#include "app/mdiBoiList.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QWindow>
#include <QThread>

namespace kestro::gui {

namespace {
constexpr int twipsPerPixel = 15;
constexpr int splashMilliseconds = 1000;
} // namespace

int Main(QApplication& app)
{
    // The message boxes further down need the prompter installed here; it is static, so the
    // installed pointer stays valid after Main returns.
    loadSettings();
    static WidgetPrompter widgets;
    setPrompter(&widgets);
    QApplication::setWindowIcon(logoIcon());

    // The splash is painted before the pause, which blocks everything else.
    auto splash = std::make_unique<frmSplash>();
    splash->show();
    // Waits at most two seconds for the window system to expose the splash; windowHandle() can be
    // null until the native window exists.
    const QDeadlineTimer mapped(2000);
    while (!(splash->windowHandle() && splash->windowHandle()->isExposed()) && !mapped.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    splash->repaint();
    QCoreApplication::processEvents();
    QThread::msleep(splashMilliseconds);

    mdiBoiList window;
    // Converts twips to pixels in whole numbers: 12000 / 15 = 800 wide and 8000 / 15 = 533 high,
    // the fraction dropped.
    window.resize(12000 / twipsPerPixel, 8000 / twipsPerPixel);
    splash.reset();
    window.showStartMenus();
    window.show();

    // A setting that is not valid is told before anyone relies on it; its default is in force.
    if (const QString problems = settingsErrorsMessage(); !problems.isEmpty())
        showMessage(problems, QStringLiteral("Velk"), MessageButtons::Ok, MessageIcon::Warning);

    {
        frmLogin login(&window);
        // Connected before the modal call, because the signal arrives while the login window is
        // still open.
        QObject::connect(&login, &frmLogin::interfaceMenusRequested, &window,
                         &mdiBoiList::showInterfaceMenus);
        showModal(login);
        if (!login.OK)
            return 0;
    }
    window.setWindowTitle(QStringLiteral("Kestro (") + appState().location + QLatin1Char(')'));
    return app.exec();
}

} // namespace kestro::gui
