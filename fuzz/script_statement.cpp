// The dev broker's script-statement parser: the quoted argument of a statement, from any
// prefix length; an argument it accepts escapes back to the same statement text.
#include "FuzzInput.h"
#include "ScriptText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::devbroker;
    if (size == 0)
        return 0;
    const qsizetype prefix = data[0] % 32;
    const QString statement = fuzzText(data + 1, size - 1);
    const QuotedArgument argument = quotedArgument(statement, prefix);
    if (argument.value) {
        FUZZ_CHECK(argument.closed);
        QString escaped = *argument.value;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
        FUZZ_CHECK(unescapeScriptText(escaped) == argument.value);
    }
    unescapeScriptText(statement);
    return 0;
}
