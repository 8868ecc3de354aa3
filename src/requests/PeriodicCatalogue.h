#pragma once

#include <QString>
#include <QStringList>

namespace kestro::requests {

// The periodic processes offered for an interface (name as stored) at a location.
QStringList periodicProcessChoices(const QString& interfaceName, const QString& location);

// The broker path of a process choice, compared in lower case. Where the path depends on the
// interface, "escon" decides before "fidaware"; otherwise, and for an unknown choice, empty.
QString periodicScriptPath(const QString& choice, const QString& interfaceName);

// The same for the interface of the application state.
QString periodicScriptPath(const QString& choice);

// The name the broker gives the object: the path's last segment.
QString periodicProcessName(const QString& path);

} // namespace kestro::requests
