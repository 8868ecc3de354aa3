#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kestro::gui {

// The MDI area of the main window, or nullptr when there is no main window with one.
QMdiArea* childArea();

// Opens a child window in the main window, not modally: the widget goes into a new MDI subwindow
// (deleted with it when closed), which is shown, activated and centred by CenterChildForm. The
// subwindow takes the widget's window title. Answers nullptr (and shows nothing) without a main
// window.
QMdiSubWindow* showChild(QWidget* child);

// The active child window (its subwindow), or nullptr.
QMdiSubWindow* activeChild();

// Closes (unloads) the active child window; the other open children stay.
void closeActiveChild();

// Closes the MDI subwindow that hosts `window`, which deletes both. Answers false, and does
// nothing, for a window not hosted in one.
bool closeHostingFrame(QWidget* window);

} // namespace kestro::gui
