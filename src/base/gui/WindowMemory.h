#pragma once

#include <QList>
#include <QString>

class QHeaderView;
class QWidget;

namespace kestro::gui {

// Remembers, per operator, where a window was and how large, whether it was maximized, and the
// widths of its lists' columns, in windows.ini in the per-user config folder. The window (a child
// window already shown, or a dialog before it is shown) gets what was remembered under `key`
// back at once, kept within the main window's area or the screen, and what it looks like when it
// is hidden (closed) is remembered for the next time. Column widths are kept once the operator
// has dragged one (until then they are the window's to set); headers are matched by their order.
void rememberLayout(QWidget* window, const QString& key, const QList<QHeaderView*>& headers = {});

// The file the layouts go to; tests point it at a folder of their own.
QString windowMemoryPath();
void setWindowMemoryPath(const QString& path);

} // namespace kestro::gui
