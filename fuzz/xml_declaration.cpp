// The XML declaration fix-up of the detail files: a text without a declaration gets the
// ISO-8859-1 one in front; a text with one keeps no "UTF-8"; one that has the ISO-8859-1
// declaration and nothing to change is left as it is.
#include "FuzzInput.h"
#include "monitor/details/XmlDeclaration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::monitor;
    const QString text = fuzzText(data, size);
    const QString fixed = fixDeclaration(text);
    const QString declaration = QString::fromUtf16(kLatin1Declaration);
    if (!text.contains(QLatin1String("<?xml"))) {
        FUZZ_CHECK(fixed == declaration + text);
        return 0;
    }
    FUZZ_CHECK(!fixed.contains(QLatin1String("UTF-8")));
    if (text.contains(declaration) && !text.contains(QLatin1String("UTF-8")))
        FUZZ_CHECK(fixed == text);
    return 0;
}
