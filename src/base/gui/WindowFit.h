#pragma once

#include <initializer_list>

class QMdiSubWindow;
class QSize;
class QWidget;

namespace kestro::gui {

// How a window's content behaves when the window is larger than the content needs.
enum class PageGrowth {
    Compact, // keeps its natural size at the top left (forms: labels stay beside their boxes)
    Fill,    // takes the whole window (lists and text views)
};

// Gives the window a frameless scroll area that takes all its room and answers the page inside
// it, on which the window builds its own layout. A window smaller than its content (a large font,
// a small main window) scrolls instead of cutting controls off; the window's size hint is still
// the content's whole natural size. A child window hosting the page grows, within the main
// window's area, when its content grows (a schedule read, a row shown).
QWidget* scrollingPage(QWidget* window, PageGrowth growth = PageGrowth::Compact);

// Tab runs through the controls in the order given (the order they are read in), each after the
// one before it.
void tabInOrder(std::initializer_list<QWidget*> controls);

// Puts the focus in the window's first field (box, list, picker) in tab order, or else on its
// first control. showChild and showModal do it for a window that gave the focus to no control
// of its choice; a window that shows its fields later does it again then.
void focusFirstField(QWidget* window);

// Sizes a child window to its natural size, no larger than the MDI area, and keeps it inside the
// area. A maximized or minimized child is left alone.
void fitChildInArea(QMdiSubWindow* frame);

// Grows the child window that hosts `window` so that its content shows whole, as far as the MDI
// area allows (a page that scrolls one way gets its scroll bar's room the other way), and keeps
// it inside the area; it never shrinks below what the operator or the window made it.
void growChildToContent(QWidget* window);

// Notes that the window's size is right for what its page shows now (a size just restored, say):
// only content that grows past it grows the window.
void markContentFitted(QWidget* window);

// Keeps a window of its own (a modal window, a viewer) no larger than the main window and centres
// it on the main window, inside the screen; one that opens where the operator left it last time
// (rememberLayout) is only kept within the screen. Call it before the window is shown.
void centreOnMainWindow(QWidget& window);

// A size for a text window of about `columns` average characters by `lines` lines of its font.
QSize textWindowSize(const QWidget& window, int columns, int lines);

} // namespace kestro::gui
