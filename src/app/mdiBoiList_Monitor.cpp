// Options > Event Viewer: closes the active child and shows the viewer as a child, not modally.
#include "app/mdiBoiList.h"

#include "monitor/gui/frmEventViewer.h"
#include "base/gui/ChildWindows.h"
#include "app/TrayIcon.h"
#include "monitor/notify/SessionWatch.h"

namespace kestro::gui {

void mdiBoiList::mnuEvenView_Click()
{
    closeActiveChild();
    showChild(new frmEventViewer);
    // The session's watcher starts with the viewer; its notification's Open brings it back.
    if (!property("kestroWatchHooked").toBool()) {
        setProperty("kestroWatchHooked", true);
        connect(&monitor::sessionWatch(), &monitor::SessionWatch::openRequested, this,
                [this](const QString&, qint64) {
                    raise();
                    activateWindow();
                    mnuEvenView_Click();
                });
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            auto* tray = new TrayIcon(this);
            connect(tray, &QSystemTrayIcon::activated, this, [this] {
                raise();
                activateWindow();
                mnuEvenView_Click();
            });
            tray->show();
        }
    }
    // Opening the viewer is looking at it.
    monitor::sessionWatch().looked();
}

} // namespace kestro::gui
