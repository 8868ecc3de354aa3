/*
 * Picks the port text to offer from location and interface name, both lowered before comparison;
 * only Sweden tells interfaces apart, and a location matching neither name falls through to 7250.
 */
#include "broker/ConnectionDefaults.h"

#include "base/InterfaceKeys.h"

namespace kestro::broker {

QString defaultBrokerPort(const QString& location, const QString& interfaceName)
{
    const QString place = location.toLower();
    if (place == QLatin1String("sweden"))
        return interfaceName.toLower() == interfaces::fidaware ? QStringLiteral("7251")
                                                                 : QStringLiteral("7252");
    if (place == QLatin1String("denmark"))
        return QStringLiteral("7253");
    return QStringLiteral("7250");
}

} // namespace kestro::broker
