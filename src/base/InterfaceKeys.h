#pragma once

#include <QLatin1StringView>
#include <QString>

// The interface keys: the lower-cased interface names (ApplicationState::interfaceKey) by which
// menus, broker files, event views and processes are chosen. Every comparison of a key uses these.
namespace kestro::interfaces {

inline constexpr QLatin1StringView fidaware{"fidaware"};
inline constexpr QLatin1StringView escon{"escon"};
inline constexpr QLatin1StringView produktguiden{"produktguiden"};
inline constexpr QLatin1StringView alcoa{"alcoa"};
inline constexpr QLatin1StringView ediman{"ediman"};

// The finance systems, which share the finance group's configuration and parameter file.
inline constexpr QLatin1StringView resax{"resax"};
inline constexpr QLatin1StringView lon{"lon"};
inline constexpr QLatin1StringView epos{"epos"};
inline constexpr QLatin1StringView twin{"twin"};

// Resax, Lon, EPOS or Twin (not the finance group itself).
inline bool isFinanceSystem(const QString& key)
{
    return key == resax || key == lon || key == epos || key == twin;
}

// The groups: the finance systems, and every interface (which has no broker files of its own).
inline constexpr QLatin1StringView finance{"finance"};
inline constexpr QLatin1StringView all{"all"};
// The administration of users, without a system of its own.
inline constexpr QLatin1StringView admin{"admin"};

} // namespace kestro::interfaces
