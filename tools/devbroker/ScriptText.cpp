/*
 * Reads the quoted string that ends a script call. quotedArgument works backwards from the closing
 * parenthesis to the closing quote, then has unescapeScriptText decode what lies between.
 */
#include "ScriptText.h"

namespace kestro::devbroker {

std::optional<QString> unescapeScriptText(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only a backslash or a quote can be escaped; before any other character the backslash is
        // kept, so C:\temp stays whole.
        if (c == QLatin1Char('\\') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('\\') || text[i + 1] == QLatin1Char('"'))) {
            result += text[++i];
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\\') && i + 1 == text.size())) {
            // A bare quote, or a last backslash that escapes the closing quote.
            return std::nullopt;
        } else {
            result += c;
        }
    }
    return result;
}

QuotedArgument quotedArgument(QStringView statement, qsizetype prefixLength)
{
    QuotedArgument argument;
    qsizetype end = statement.size();
    if (end <= prefixLength || statement[end - 1] != QLatin1Char(')'))
        return argument;
    --end;
    while (end > prefixLength && statement[end - 1] == QLatin1Char(' '))
        --end;
    if (end <= prefixLength || statement[end - 1] != QLatin1Char('"'))
        return argument;
    --end;
    // closed can be true while value is empty: the end was found, but the text inside, such as
    // a"b, does not unescape.
    argument.closed = true;
    argument.value = unescapeScriptText(statement.mid(prefixLength, end - prefixLength));
    return argument;
}

} // namespace kestro::devbroker
