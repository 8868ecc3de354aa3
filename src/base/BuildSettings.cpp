/*
 * Composes the version and title texts from compiled-in constants; a test override replaces the
 * location for as long as it is not empty.
 */
#include "base/BuildSettings.h"

#include "BuildInfo.h"

namespace kestro {

namespace {
QString& locationOverride()
{
    static QString value;
    return value;
}
} // namespace

QString buildLocation()
{
    const QString& over = locationOverride();
    return over.isEmpty() ? QString::fromUtf8(build::location) : over;
}

QString versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(build::versionMajor)
        .arg(build::versionMinor)
        .arg(build::versionPatch);
}

// Goes through buildLocation(), so an override shows in the title too.
QString titleText() { return QStringLiteral("Kestro (") + buildLocation() + QLatin1Char(')'); }

void overrideBuildLocationForTesting(const QString& location) { locationOverride() = location; }

} // namespace kestro
