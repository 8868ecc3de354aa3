/*
 * Maps a login's interface key to the interfaces it covers, its parameter file and its event
 * database sources. Keys are lowered before they are compared, and eventDatabaseSources builds on
 * coveredInterfaces for the "all" login.
 */
#include "broker/CoveredInterfaces.h"

#include "base/InterfaceKeys.h"

namespace kestro::broker {

namespace {
QStringList financeSystems(const QString& location)
{
    if (location.toLower() == u"sweden")
        return {QStringLiteral("Resax"), QStringLiteral("Lon"), QStringLiteral("Twin")};
    return {QStringLiteral("EPOS")};
}
} // namespace

QStringList coveredInterfaces(const QString& interfaceKey, const QString& location)
{
    const QString key = interfaceKey.toLower();
    if (key == interfaces::finance)
        return financeSystems(location);
    if (key == interfaces::all)
        return QStringList{QStringLiteral("Fidaware"), QStringLiteral("ESCON"),
                           QStringLiteral("ProduktGuiden"), QStringLiteral("Alcoa"),
                           QStringLiteral("EDIMAN")} +
               financeSystems(location);
    if (key == interfaces::admin || key.isEmpty())
        return {};
    // The key goes back in the caller's own spelling, not lowered.
    return {interfaceKey};
}

QString parameterFileInterface(const QString& loginKey, const QString& parameterSet)
{
    const QString key = loginKey.toLower();
    if (key != interfaces::all && key != interfaces::finance)
        return key;
    const QString set = parameterSet.toLower();
    if (set == interfaces::alcoa)
        return QString(interfaces::alcoa);
    // A prefix match: whatever follows the EPOS key in the set's name makes no difference.
    if (set.startsWith(interfaces::epos))
        return QString(interfaces::epos);
    if (interfaces::isFinanceSystem(set))
        return set;
    // An empty or unrecognised set ends here, for an "all" login as well as a finance one.
    return QString(interfaces::finance);
}

QStringList eventDatabaseSources(const QString& interfaceKey, const QString& location)
{
    const QString key = interfaceKey.toLower();
    // Finance is not expanded here; it yields its own key as the single source.
    if (key != interfaces::all)
        return {key};
    QStringList keys;
    for (const QString& name : coveredInterfaces(key, location))
        keys << name.toLower();
    return keys;
}

} // namespace kestro::broker
