#pragma once

#include <QString>

namespace kestro::broker {

// The port offered when none is known yet, by location and interface (both in any case).
QString defaultBrokerPort(const QString& location, const QString& interfaceName);

} // namespace kestro::broker
