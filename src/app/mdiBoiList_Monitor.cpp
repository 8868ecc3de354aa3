// Options > Event Viewer: closes the active child and shows the viewer as a child, not modally.
#include "app/mdiBoiList.h"

#include "monitor/gui/frmEventViewer.h"
#include "base/gui/ChildWindows.h"

namespace kestro::gui {

void mdiBoiList::mnuEvenView_Click()
{
    closeActiveChild();
    showChild(new frmEventViewer);
}

} // namespace kestro::gui
