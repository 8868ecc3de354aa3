// Options > Event Viewer: closes the active child and shows the viewer as a child, not modally.
#include "app/mdiBoiList.h"

#include "monitor/gui/frmEventViewer.h"
#include "base/gui/ChildWindows.h"
#include "app/TrayIcon.h"
#include "monitor/notify/SessionWatch.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kestro::gui {
namespace {

// The viewer open among the main window's children, if one is.
frmEventViewer* openViewer(QMdiArea* area)
{
    if (!area)
        return nullptr;
    for (QMdiSubWindow* frame : area->subWindowList())
        if (auto* viewer = qobject_cast<frmEventViewer*>(frame->widget()))
            return viewer;
    return nullptr;
}

// Brings the viewer forward: the one open, whatever its view, or a new one.
frmEventViewer* viewerForward(mdiBoiList& window)
{
    window.raise();
    window.activateWindow();
    if (frmEventViewer* viewer = openViewer(window.mdiArea())) {
        window.showChild(viewer);
        monitor::sessionWatch().looked();
        return viewer;
    }
    window.mnuEvenView_Click();
    return openViewer(window.mdiArea());
}

} // namespace

void mdiBoiList::mnuEvenView_Click()
{
    closeActiveChild();
    showChild(new frmEventViewer);
    // The session's watcher starts with the viewer; its notification's Open brings the viewer
    // forward with the record selected, a click on the tray icon without.
    if (!property("kestroWatchHooked").toBool()) {
        setProperty("kestroWatchHooked", true);
        connect(&monitor::sessionWatch(), &monitor::SessionWatch::openRequested, this,
                [this](const QString& view, qint64 id) {
                    if (frmEventViewer* viewer = viewerForward(*this))
                        viewer->showRecord(view, id);
                });
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            auto* tray = new TrayIcon(this);
            connect(tray, &QSystemTrayIcon::activated, this, [this] { viewerForward(*this); });
            tray->show();
        }
    }
    // Opening the viewer is looking at it.
    monitor::sessionWatch().looked();
}

} // namespace kestro::gui
