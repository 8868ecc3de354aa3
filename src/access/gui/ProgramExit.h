#pragma once

#include <functional>

namespace kestro::gui {

// Ends the program at once (the login's Cancel, a login window that cannot load its list).
// Nothing is saved on the way out: the user database is closed after every operation.
void endProgram();

// Tests observe the end instead of suffering it; an empty handler restores the real one.
void setEndProgramHandler(std::function<void()> handler);

} // namespace kestro::gui
