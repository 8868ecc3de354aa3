#pragma once

#include <QString>
#include <QStringList>

namespace kestro::broker {

// The interfaces a login works on, by their names as the windows show them ("Fidaware",
// "Resax", ...). A group login covers several at its location: "finance" the location's finance
// systems (Resax, Lon and Twin in Sweden, EPOS elsewhere), "all" every interface of the location
// (Fidaware, ESCON, ProduktGuiden, Alcoa, EDIMAN and the finance systems). "admin" covers none;
// every other interface only itself.
QStringList coveredInterfaces(const QString& interfaceKey, const QString& location);

// The interface whose parameter file holds an ERP parameter set ("resax", "lon", "twin",
// "EPOSJournalVoucher" and "EPOSBankTrans" the finance file, "alcoa" Alcoa's). A login of one
// interface keeps its own file, as it always did; a group login reads the set's.
QString parameterFileInterface(const QString& loginKey, const QString& parameterSet);

// Where the event viewer of a login looks for the event database's connection string: its own
// configuration file, or for "all" the covered interfaces' files in turn (the first that names
// one serves).
QStringList eventDatabaseSources(const QString& interfaceKey, const QString& location);

} // namespace kestro::broker
