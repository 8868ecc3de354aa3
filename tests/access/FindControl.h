#pragma once

#include <QWidget>

namespace kestro::test {

// The control of that name (its objectName) in the window; a missing one ends the test
// program, since every check after it would be meaningless.
template <typename T> T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace kestro::test
