#include "base/gui/CenterChildForm.h"

#include "base/gui/Modal.h"
#include "base/gui/WindowFit.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtMath>

namespace kestro::gui {

namespace {
constexpr double twipsPerPixel = 15.0;
constexpr double barsTwips = 1000.0; // caption bar and menu bar of the main window

double twips(int pixels) { return pixels * twipsPerPixel; }
int pixels(double twips) { return qRound(twips / twipsPerPixel); }

// The window that actually moves: the MDI frame around a hosted widget, else the widget itself.
QWidget* movingWindow(QWidget* child)
{
    if (qobject_cast<QMdiSubWindow*>(child))
        return child;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget()); frame && frame->widget() == child)
        return frame;
    return child;
}

// The client width that children are laid out in: the MDI area's viewport when there is one.
int innerWidth(QWidget* main)
{
    if (auto* window = qobject_cast<QMainWindow*>(main))
        if (auto* area = qobject_cast<QMdiArea*>(window->centralWidget()))
            return area->viewport()->width();
    return main->width();
}
} // namespace

void CenterChildForm(QWidget* child)
{
    QWidget* main = mainWindow();
    if (!child || !main)
        return;
    QWidget* window = movingWindow(child);
    const double top = (twips(main->frameGeometry().height()) - barsTwips - twips(window->height())) / 2.0;
    const double left = (twips(innerWidth(main)) - twips(window->width())) / 2.0;
    window->move(window->x(), pixels(top));
    window->move(pixels(left), window->y());
    // A child never starts outside the area: its caption stays reachable and nothing is cut.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window))
        fitChildInArea(frame);
}

} // namespace kestro::gui
