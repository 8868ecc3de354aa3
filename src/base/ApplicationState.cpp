/*
 * Holds the one shared state, built on the first appState() call.
 */
#include "base/ApplicationState.h"

namespace kestro {

ApplicationState& appState()
{
    static ApplicationState state;
    return state;
}

} // namespace kestro
