#pragma once

#include <QString>

#include <optional>

namespace kestro::userdb {

// Reads a password for the user: from the terminal without echo (asked twice) when standard
// input is one, else the first line of standard input. nullopt with a reason in `problem` when
// none could be read. Passwords are never taken from the command line, where other users of
// the machine could see them.
std::optional<QString> readPassword(const QString& userId, QString& problem);

} // namespace kestro::userdb
