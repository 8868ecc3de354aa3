#pragma once

#include <functional>

namespace kestro::broker {

// Whoever keeps a broker logon for later sessions (the desktop keyring) hears here that the
// broker refused the logon held in the application state, so it stops offering it. One
// listener; an empty function removes it.
void setLogonRefusedListener(std::function<void()> listener);
// Called where a refused logon is told to the operator.
void tellLogonRefused();

} // namespace kestro::broker
