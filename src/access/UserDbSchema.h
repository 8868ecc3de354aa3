#pragma once

#include <QString>

namespace kestro::access {

// Prepares a new SQLite user database for an installation: the file is created with mode 0600
// (owner only, since it holds the password entries) and gets the tables users, interfaces and
// UsersByInterfaces. An existing file is never touched. Throws DatabaseError on any failure.
// The console itself never calls this: it works only on a prepared file.
void createUserDatabase(const QString& path);

} // namespace kestro::access
