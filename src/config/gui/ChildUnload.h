#pragma once

class QWidget;

namespace kestro::gui {

// Unloads a child window: closes its MDI subwindow (which deletes both), or, for a window not
// hosted in one, closes it and deletes it once control returns to the event loop. A window whose
// close event is ignored stays open.
void unloadChild(QWidget* window);

} // namespace kestro::gui
