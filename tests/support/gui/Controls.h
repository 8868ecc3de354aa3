#pragma once

#include <QObject>
#include <QString>

namespace kestro::test {

// The one way widget tests find a control: by its name (its objectName) inside the window. A
// missing one ends the test program, since every check after it would be meaningless.
template <typename T> T* child(const QObject& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

} // namespace kestro::test
