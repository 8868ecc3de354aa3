/*
 * Hands events on to Qt and turns an exception thrown by a handler into a message, so that the
 * event loop goes on running.
 */
#include "shell/gui/ConsoleApplication.h"

#include "shell/Failure.h"
#include "shell/Prompter.h"

namespace kestro::gui {

bool ConsoleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Failure& failure) {
        showMessage(failure.description());
    } catch (const std::exception& failure) {
        showMessage(QString::fromLocal8Bit(failure.what()));
    }
    return false;
}

} // namespace kestro::gui
