#pragma once

#include "base/Failure.h"
#include "base/Prompter.h"

#include <exception>

namespace kestro::gui {

// Runs a handler of an editor window; a failure it does not expect ends it with a message that
// shows the failure's description, and the window stays open.
template <typename Body> void guarded(Body body)
{
    try {
        body();
    } catch (const Failure& failure) {
        showMessage(failure.description());
    } catch (const std::exception& failure) {
        showMessage(QString::fromLocal8Bit(failure.what()));
    }
}

} // namespace kestro::gui
