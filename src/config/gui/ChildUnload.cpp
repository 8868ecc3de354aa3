#include "config/gui/ChildUnload.h"

#include "shell/gui/ChildWindows.h"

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
