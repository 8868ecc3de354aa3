// Options > Event Viewer: closes the active child and shows the viewer as a child, not modally.
#include "shell/gui/mdiBoiList.h"

#include "monitor/gui/frmEventViewer.h"
#include "shell/gui/ChildWindows.h"

namespace kestro::gui {

void mdiBoiList::mnuEvenView_Click()
{
    closeActiveChild();
    showChild(new frmEventViewer);
}

} // namespace kestro::gui
