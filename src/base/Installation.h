#pragma once

#include <QString>

namespace kestro {

// Whether this program runs as an installed program rather than from a build of a checkout.
// Installed means its folder cannot be written (an operator's /usr/bin), or it is the folder
// this build installs its programs into, so that a root session writes nothing there either.
// A checkout build keeps everything beside the program; an installed one keeps the user
// database in the shared folder and what it writes for one operator in that operator's folders.
bool runsInstalled();

// The user database when kestro.ini names none: CRVDB.db beside the program in a checkout
// build, CRVDB.db in the package's shared folder (/var/lib/kestro) when installed.
QString defaultUserDatabasePath();

} // namespace kestro
