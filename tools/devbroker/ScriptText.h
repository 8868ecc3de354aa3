#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace kestro::devbroker {

// Undoes the console's escaping of a text that stood between double quotes in a statement:
// a backslash followed by a backslash or a double quote stands for that character. Any other
// backslash stays as it is. An unescaped double quote ends the argument early (and a last
// backslash escapes the closing quote), so the text is
// refused (nullopt), as the script interpreter would refuse the statement.
std::optional<QString> unescapeScriptText(QStringView text);

// The quoted argument of a statement of the form PREFIX "ARG" [blanks] ")" where PREFIX ends
// with the opening '(' and '"'. nullopt when the statement does not close that way.
struct QuotedArgument {
    bool closed = false;          // the statement ends in '"' [blanks] ')'
    std::optional<QString> value; // unescaped text, nullopt when it holds a bare quote
};
QuotedArgument quotedArgument(QStringView statement, qsizetype prefixLength);

} // namespace kestro::devbroker
