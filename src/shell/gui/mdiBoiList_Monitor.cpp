// The event viewer. The handler first closes the active child; frmEventViewer is wired into its
// body as it lands.
#include "shell/gui/mdiBoiList.h"

namespace kestro::gui {

void mdiBoiList::mnuEvenView_Click()
{
    closeActiveChild();
    // frmEventViewer, shown as a child, not modally
}

} // namespace kestro::gui
