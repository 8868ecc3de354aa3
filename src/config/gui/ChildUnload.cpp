#include "config/gui/ChildUnload.h"

#include "base/gui/ChildWindows.h"

#include <QWidget>

namespace kestro::gui {

void unloadChild(QWidget* window)
{
    if (!window || closeHostingFrame(window))
        return;
    // A window may refuse to close (unsaved edits the operator keeps): it stays.
    if (window->close())
        window->deleteLater();
}

} // namespace kestro::gui
