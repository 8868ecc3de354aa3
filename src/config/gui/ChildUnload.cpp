#include "config/gui/ChildUnload.h"

#include "base/gui/ChildWindows.h"

#include <QWidget>

namespace kestro::gui {

void unloadChild(QWidget* window)
{
    if (!window || closeHostingFrame(window))
        return;
    window->close();
    window->deleteLater();
}

} // namespace kestro::gui
