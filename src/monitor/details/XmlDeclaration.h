#pragma once

#include <QString>

namespace kestro::monitor {

// The declaration every detail file carries.
inline constexpr char16_t kLatin1Declaration[] = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// Gives a record's XML text the ISO-8859-1 declaration the file is written in. All comparisons
// are exact and case-sensitive:
// - a text holding "<?xml" but not the ISO-8859-1 declaration has every plain 1.0 declaration
//   and every UTF-8 declaration written with a blank before "?>" replaced by it; then every
//   "UTF-8" left anywhere in a text holding "<?xml" becomes "ISO-8859-1";
// - a text without "<?xml" gets the declaration in front, on the same line.
QString fixDeclaration(const QString& text);

} // namespace kestro::monitor
