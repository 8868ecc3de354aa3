#pragma once

#include <QString>

namespace kestro {

// The location name and version compiled into this build.
QString buildLocation();
QString versionText();                   // "Version 1.2.0"
QString titleText();                     // "Kestro (" + location + ")"

// Tests stand in for a build of another location; an empty text restores the compiled one.
void overrideBuildLocationForTesting(const QString& location);

} // namespace kestro
