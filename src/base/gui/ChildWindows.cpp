#include "base/gui/ChildWindows.h"

#include "base/gui/Accessibility.h"
#include "base/gui/CenterChildForm.h"
#include "base/gui/Modal.h"
#include "base/gui/WindowFit.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kestro::gui {

QMdiArea* childArea()
{
    auto* window = qobject_cast<QMainWindow*>(mainWindow());
    return window ? qobject_cast<QMdiArea*>(window->centralWidget()) : nullptr;
}

QMdiSubWindow* showChild(QWidget* child)
{
    QMdiArea* area = childArea();
    if (!area || !child)
        return nullptr;
    // A widget already hosted is only brought forward.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget()); frame && frame->mdiArea() == area) {
        frame->show();
        area->setActiveSubWindow(frame);
        return frame;
    }
    nameInputsByLabels(child);
    const bool focusChosen = child->focusWidget() != nullptr;
    QMdiSubWindow* frame = area->addSubWindow(child);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    area->setActiveSubWindow(frame);
    // A window that came back where the operator left it stays there; any other opens at its
    // natural size in the middle.
    const bool remembered = frame->property("kestroRememberedGeometry").toBool();
    if (!remembered)
        growChildToContent(child);
    // Laid out now: the first field is the one read first.
    if (!focusChosen)
        focusFirstField(child);
    if (!remembered)
        CenterChildForm(frame);
    return frame;
}

QMdiSubWindow* activeChild()
{
    QMdiArea* area = childArea();
    // currentSubWindow, not activeSubWindow: a modal window over the main window must not hide
    // which child is the active one.
    return area ? area->currentSubWindow() : nullptr;
}

void closeActiveChild()
{
    if (QMdiSubWindow* frame = activeChild())
        frame->close();
}

bool closeHostingFrame(QWidget* window)
{
    auto* frame = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
    if (!frame || frame->widget() != window)
        return false;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->close();
    return true;
}

} // namespace kestro::gui
