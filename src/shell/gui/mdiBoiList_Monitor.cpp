// The event viewer. The handler first closes the active child; frmEventViewer is wired into its
// body as it lands.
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
