#include "access/gui/ProgramExit.h"

#include <cstdio>
#include <cstdlib>

namespace kestro::gui {

namespace {
std::function<void()>& handler()
{
    static std::function<void()> installed;
    return installed;
}
} // namespace

void endProgram()
{
    if (handler()) {
        handler()();
        return;
    }
    // The event loop may not be running yet (the first login runs before it), so leaving it is
    // not enough. quick_exit skips the destructors of Qt's globals, which must not run while
    // the application object is still alive.
    std::fflush(nullptr);
    std::quick_exit(0);
}

void setEndProgramHandler(std::function<void()> handler_) { handler() = std::move(handler_); }

} // namespace kestro::gui
