/*
 * Puts the program's prompts on screen as Qt dialogs and turns the buttons pressed into the
 * answers of the Prompter interface. A message passes through three mappings on its way in (icon,
 * buttons, default button) and one on its way back. Messages and the connection parameters window
 * lift the hourglass while they are open, and setBusy adds or removes one layer of it. The object
 * also registers its wait display for as long as it lives.
 */
#include "app/WidgetPrompter.h"

#include "broker/gui/frmLoginParams.h"
#include "base/gui/Modal.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace kestro::gui {

namespace {
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoDefaultNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}
// Only YesNoDefaultNo differs from YesNo here; boxButtons gives both the same two buttons.
QMessageBox::StandardButton defaultButtonOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNoDefaultNo: return QMessageBox::No;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return QMessageBox::Yes;
    case MessageButtons::OkCancel:
    case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}
// The operator reads and answers with the normal pointer, also in the middle of a broker call
// or a load that shows the hourglass; the hourglass comes back afterwards.
template <typename Show>
void withNormalPointer(Show show)
{
    // Qt keeps override cursors as a stack, so each layer is popped and counted. With two nested
    // setBusy(true) calls, two layers come off and two go back, and the two later setBusy(false)
    // calls still match. The cap of 64 bounds the loop.
    int lifted = 0;
    for (; QGuiApplication::overrideCursor() && lifted < 64; ++lifted)
        QGuiApplication::restoreOverrideCursor();
    show();
    for (int i = 0; i < lifted; ++i)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
} // namespace

WidgetPrompter::WidgetPrompter() { setWaitObserver(&m_waits); }
// Clears the observer before m_waits is destroyed, so no pointer to it stays registered.
WidgetPrompter::~WidgetPrompter() { setWaitObserver(nullptr); }

MessageAnswer WidgetPrompter::message(const QString& text, const QString& title,
                                      MessageButtons buttons, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), title, text, boxButtons(buttons), mainWindow());
    // Every question starts on its default button, which Enter presses: No where Yes would
    // destroy or overwrite something, else the first button.
    box.setDefaultButton(defaultButtonOf(buttons));
    withNormalPointer([&] { showModal(box); });
    auto* clicked = box.clickedButton();
    // No clicked button becomes NoButton. A real Cancel click also lands in the default branch,
    // and the second switch turns it into MessageAnswer::Cancel.
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    default: break;
    }
    // Closed with Escape or the close box: the gentlest answer the box offers.
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoDefaultNo: return MessageAnswer::No;
    default: return MessageAnswer::Cancel;
    }
}

std::optional<QString> WidgetPrompter::input(const QString& prompt, const QString& title,
                                             const QString& initial)
{
    QInputDialog dialog(mainWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // Cancelling gives nullopt, while accepting an empty field gives an empty string; callers can
    // tell the two apart.
    if (showModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool WidgetPrompter::showConnectionParameters()
{
    bool done = false;
    // withNormalPointer returns nothing, so the window's result comes out through the captured
    // variable.
    withNormalPointer([&] { done = frmLoginParams::run(); });
    return done;
}

// Each true must be paired with one false, since every call moves Qt's cursor stack by one layer.
void WidgetPrompter::setBusy(bool busy)
{
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

} // namespace kestro::gui
