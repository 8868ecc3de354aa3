// The broker configuration document reader and its edits, on any document text: parsed or
// refused within the document limits, then read and edited without a fault; every text an edit
// writes reads back as the document edited, and keeps the text read outside the edits.
#include "FuzzInput.h"
#include "broker/BrokerFiles.h"
#include "config/ConfigDocument.h"
#include "config/EditedDocument.h"

namespace {
using namespace kestro::config;

const QString what = QStringLiteral("The broker configuration file");

std::optional<EditedDocument> readDocument(const QString& text)
{
    return EditedDocument::read(text, what, nullptr);
}

// A written text parses again (within the limits) to a document with the edit's result.
void checkWritten(const EditedDocument& edited)
{
    QString failure;
    const std::optional<QString> text = edited.writtenText(&failure);
    if (!text) {
        FUZZ_CHECK(!failure.isEmpty());
        return;
    }
    const std::optional<EditedDocument> again = readDocument(*text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->dom().toString(0) == edited.dom().toString(0));
    if (!edited.hasEdits())
        FUZZ_CHECK(*text == edited.sourceText());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzText(data, size);
    std::optional<EditedDocument> read = readDocument(text);
    // The reader and the limit check agree on what is refused for its limits.
    if (!kestro::broker::documentLimitProblem(text, what).isEmpty()) {
        FUZZ_CHECK(!read.has_value());
        return 0;
    }
    if (!read)
        return 0;
    const QDomDocument& document = read->dom();
    const QStringList objects = distinctObjectNames(document);
    for (const QString& name : objects.mid(0, 4)) {
        for (const QString& method : methodsOfObject(document, name).mid(0, 4))
            findObject(document, name, method);
    }
    firstText(document, QStringLiteral("DSN"));
    checkWritten(*read);
    const SectionValues values{QStringLiteral("bus"), QStringLiteral("dsn & <x>"),
                               QStringLiteral("a@b"), QStringLiteral("err\r\n"),
                               QStringLiteral("30")};
    for (const char* key : {"resax", "lon", "epos", "ediman"}) {
        const QDomElement section = findInterfaceSection(document, QLatin1String(key));
        if (!section.isNull())
            firstText(section, QStringLiteral("Email"));
        std::optional<EditedDocument> copy = readDocument(text);
        saveSection(*copy, QLatin1String(key), values);
        checkWritten(*copy);
    }
    if (!objects.isEmpty()) {
        std::optional<EditedDocument> copy = readDocument(text);
        const QStringList methods = methodsOfObject(copy->dom(), objects.first());
        saveObject(*copy, objects.first(), methods.value(0), size % 2 == 0, values);
        checkWritten(*copy);
    }
    std::optional<EditedDocument> copy = readDocument(text);
    saveEdiSection(*copy, QStringLiteral("ediman"),
                   EdiValues{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"),
                             QStringLiteral(";")});
    checkWritten(*copy);
    return 0;
}
