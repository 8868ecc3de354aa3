#pragma once

class QAbstractButton;
class QWidget;

namespace kestro::gui {

// Gives every input that a label names (its buddy) the label's text as its accessible name, so
// that a screen reader says "User Id" instead of "text". An input named already keeps its name.
// showChild and showModal run it on every window they show; rows built later run it themselves.
void nameInputsByLabels(QWidget* window);

// Enter presses the default button and Escape the cancel button anywhere in the window, while
// that button is visible and enabled (either may be nullptr). In a dialog the default button is
// also marked as the dialog's default.
void bindEnterAndEscape(QWidget* window, QAbstractButton* defaultButton,
                        QAbstractButton* cancelButton);

} // namespace kestro::gui
