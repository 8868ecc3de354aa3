/*
 * Holds one process-wide callback, which tellLogonRefused runs directly on the calling thread;
 * with none set, the call does nothing.
 */
#include "broker/LogonRefusal.h"

#include <utility>

namespace kestro::broker {

namespace {
std::function<void()>& listener()
{
    static std::function<void()> value;
    return value;
}
} // namespace

void setLogonRefusedListener(std::function<void()> newListener)
{
    listener() = std::move(newListener);
}

void tellLogonRefused()
{
    if (listener())
        listener()();
}

} // namespace kestro::broker
