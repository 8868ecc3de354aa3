// escapeScriptText: whatever the operator typed, the escaped text stands between double quotes
// without ending them, and the broker's reading of it gives back the text with CR LF pairs and
// tabs removed, nothing else changed.
#include "FuzzInput.h"
#include "ScriptText.h"
#include "broker/Runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString typed = fuzzText(data, size);
    const QString escaped = kestro::broker::escapeScriptText(typed);
    QString expected = typed;
    expected.remove(QStringLiteral("\r\n"));
    expected.remove(QLatin1Char('\t'));
    const auto read = kestro::devbroker::unescapeScriptText(escaped);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(*read == expected);
    return 0;
}
