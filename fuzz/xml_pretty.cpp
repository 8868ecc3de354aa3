// The record viewer's formatter: a record it formats keeps every character but the blanks
// between elements, and the formatted copy is well-formed XML again; a record it does not
// format is answered as it is.
#include "FuzzInput.h"
#include "monitor/details/XmlPretty.h"

#include <QXmlStreamReader>

namespace {
QString withoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            out += c;
    return out;
}

bool wellFormed(const QString& text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::monitor;
    const QString text = fuzzText(data, size);
    const PrettyXml pretty = prettyXml(text);
    if (!pretty.formatted) {
        FUZZ_CHECK(pretty.text == text);
        return 0;
    }
    FUZZ_CHECK(withoutBlanks(pretty.text) == withoutBlanks(text));
    FUZZ_CHECK(wellFormed(pretty.text));
    // Linear in the record: a line is added only before a tag of three characters or more, and
    // its indentation stops at the layout depth.
    FUZZ_CHECK(pretty.text.size() <=
               text.size() + text.size() / 3 * (2 * kPrettyLayoutDepth + 1) + 1);
    return 0;
}
