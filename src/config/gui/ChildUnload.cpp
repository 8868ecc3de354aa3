#include "config/gui/ChildUnload.h"

#include <QMdiSubWindow>

namespace kestro::gui {

void unloadChild(QWidget* window)
{
    if (!window)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        frame && frame->widget() == window) {
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->close();
        return;
    }
    window->close();
    window->deleteLater();
}

} // namespace kestro::gui
