#pragma once

#include <QString>

namespace kestro::monitor {

// True for a plain address "local@domain" that can stand alone in a mail envelope and header:
// one "@", a local part of the usual unquoted characters (no blanks, line breaks, commas, angle
// brackets, quotes or parentheses; no leading, trailing or doubled dot), and a domain of
// letter-digit-hyphen labels joined by dots. Names, groups and lists of addresses are refused.
bool isPlausibleMailAddress(const QString& address);

} // namespace kestro::monitor
