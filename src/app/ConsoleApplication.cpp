#include "app/ConsoleApplication.h"

#include "base/FailureMessage.h"

namespace kestro::gui {

bool ConsoleApplication::notify(QObject* receiver, QEvent* event)
{
    // A failure no handler caught is told; the event counts as not handled.
    return guarded([&] { return QApplication::notify(receiver, event); });
}

} // namespace kestro::gui
