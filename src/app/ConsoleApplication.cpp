#include "app/ConsoleApplication.h"

#include "base/Failure.h"
#include "base/Prompter.h"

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
