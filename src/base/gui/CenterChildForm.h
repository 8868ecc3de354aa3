#pragma once

class QWidget;

namespace kestro::gui {

// Places a child window in the middle of the main window. Works in twips (15 to a pixel):
// top = (outer height of the main window - 1000 - child height) / 2, the 1000 twips standing for
// the caption and menu bars; left = (inner width of the main window - child width) / 2. A
// child larger than the MDI area is made as large as the area, and the result is kept inside it,
// so a child never starts with its caption or its buttons out of reach. The child may be an MDI
// subwindow or the widget it holds; the subwindow is what moves. Does nothing without a main
// window.
void CenterChildForm(QWidget* child);

} // namespace kestro::gui
