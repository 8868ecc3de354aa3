#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kestro::monitor {

// Reads the first column of the first record a statement answers, on a connection of its own
// that is opened for the call and closed before it returns. The connection string is "sqlite:"
// followed by a SQLite file path (opened read-only, it must exist), or else an ODBC connection
// string passed whole with empty user and password. nullopt when the statement answers no
// record; a null field is a null QVariant. Throws Failure with the database's description.
std::optional<QVariant> readFirstField(const QString& connectionString, const QString& statement);

} // namespace kestro::monitor
