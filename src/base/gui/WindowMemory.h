#pragma once

#include <QList>
#include <QString>

class QHeaderView;
class QWidget;

namespace kestro::gui {

// Remembers, per operator, where a window was and how large, whether it was maximized, and the
// widths of its lists' columns, in windows.ini in the per-user config folder. The window gets
// what was remembered under `key` back, kept within the main window's area or the screen: a
// dialog at once (call it before the dialog is shown), a child window already shown once the
// events waiting now are handled (after the command that opened it has filled it). What it looks
// like when it is hidden (closed) is remembered for the next time. Column widths are kept once the operator
// has dragged one (until then they are the window's to set); headers are matched by their order.
void rememberLayout(QWidget* window, const QString& key, const QList<QHeaderView*>& headers = {});

// The file the layouts go to; tests point it at a folder of their own.
QString windowMemoryPath();
void setWindowMemoryPath(const QString& path);

} // namespace kestro::gui
