/*
 * Runs a dialog in its own event loop through exec or, when a hook is queued, shows it and calls
 * the hook on it. Naming, placing and first focus come before both paths. The hook queue, the
 * require flag and the main window pointer are shared by the whole program, so what one caller
 * sets holds for later windows.
 */
#include "base/gui/Modal.h"

#include "base/gui/Accessibility.h"
#include "base/gui/WindowFit.h"

#include <QDebug>
#include <QPointer>

#include <deque>

namespace kestro::gui {

namespace {
std::deque<ModalHook>& hooks()
{
    static std::deque<ModalHook> queue;
    return queue;
}
bool hooksRequired = false;
std::function<void(const QDialog&)> unhookedWindow;
// Becomes null by itself when the window is destroyed, so mainWindow() never answers a dangling
// pointer.
QPointer<QWidget> mainWindowPointer;
} // namespace

int showModal(QDialog& dialog)
{
    nameInputsByLabels(&dialog);
    centreOnMainWindow(dialog);
    if (!dialog.inherits("QMessageBox") && !dialog.focusWidget())
        focusFirstField(&dialog);
    if (hooks().empty()) {
        if (hooksRequired) {
            qWarning().noquote() << "modal window without a test hook:" << dialog.objectName()
                                 << dialog.windowTitle();
            if (unhookedWindow)
                unhookedWindow(dialog);
            dialog.reject();
            return dialog.result();
        }
        return dialog.exec();
    }
    // Taken off the queue before it runs, so a modal window opened inside the hook gets the next
    // hook, not this one again.
    ModalHook hook = std::move(hooks().front());
    hooks().pop_front();
    dialog.setModal(true);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    hook(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

void queueModalHook(ModalHook hook) { hooks().push_back(std::move(hook)); }
void clearModalHooks() { hooks().clear(); }
int pendingModalHooks() { return static_cast<int>(hooks().size()); }
void requireModalHooks(bool required, std::function<void(const QDialog&)> unhooked)
{
    hooksRequired = required;
    unhookedWindow = std::move(unhooked);
}

QWidget* mainWindow() { return mainWindowPointer.data(); }
void setMainWindow(QWidget* window) { mainWindowPointer = window; }

} // namespace kestro::gui
