/*
 * Brings the program up in a fixed order: settings and prompter first, then a splash held for a
 * set time, then the main window with the login on top of it. The event loop starts only after a
 * login that leaves OK set; otherwise the result is 0.
 */
#include "shell/gui/Startup.h"

#include "access/gui/frmLogin.h"
#include "shell/ApplicationState.h"
#include "shell/Settings.h"
#include "shell/gui/Modal.h"
#include "shell/gui/Logo.h"
#include "shell/gui/WidgetPrompter.h"
#include "shell/gui/frmSplash.h"
#include "shell/gui/mdiBoiList.h"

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
    loadSettings();
    static WidgetPrompter widgets;
    setPrompter(&widgets);
    QApplication::setWindowIcon(QIcon(logoPixmap(64)));

    // The splash is painted before the pause, which blocks everything else.
    auto splash = std::make_unique<frmSplash>();
    splash->show();
    const QDeadlineTimer mapped(2000);
    // A repaint before the window is exposed may draw nothing, so this waits for it, but two
    // seconds at most.
    while (!(splash->windowHandle() && splash->windowHandle()->isExposed()) && !mapped.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    splash->repaint();
    QCoreApplication::processEvents();
    QThread::msleep(splashMilliseconds);

    mdiBoiList window;
    // Whole-number division: 12000 / 15 by 8000 / 15 gives 800 by 533 pixels.
    window.resize(12000 / twipsPerPixel, 8000 / twipsPerPixel);
    splash.reset();
    window.showStartMenus();
    window.show();

    {
        frmLogin login(&window);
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
