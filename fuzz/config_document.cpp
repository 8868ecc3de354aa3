// The broker configuration document reader and its edits, on any document text: parsed or
// refused, then read and edited without a fault.
#include "FuzzInput.h"
#include "config/ConfigDocument.h"
#include "config/DocumentText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::config;
    QDomDocument document;
    if (!document.setContent(fuzzText(data, size)))
        return 0;
    const QStringList objects = distinctObjectNames(document);
    for (const QString& name : objects.mid(0, 4)) {
        for (const QString& method : methodsOfObject(document, name).mid(0, 4))
            findObject(document, name, method);
    }
    firstText(document, QStringLiteral("DSN"));
    const SectionValues values{QStringLiteral("bus"), QStringLiteral("dsn"), QStringLiteral("a@b"),
                               QStringLiteral("err"), QStringLiteral("30")};
    for (const char* key : {"resax", "lon", "epos", "ediman"}) {
        const QDomElement section = findInterfaceSection(document, QLatin1String(key));
        if (!section.isNull())
            firstText(section, QStringLiteral("Email"));
        QDomDocument copy = document.cloneNode(true).toDocument();
        saveSection(copy, QLatin1String(key), values);
    }
    if (!objects.isEmpty()) {
        QDomDocument copy = document.cloneNode(true).toDocument();
        const QStringList methods = methodsOfObject(copy, objects.first());
        saveObject(copy, objects.first(), methods.value(0), size % 2 == 0, values);
        documentText(copy);
    }
    QDomDocument copy = document.cloneNode(true).toDocument();
    saveEdiSection(copy, QStringLiteral("ediman"),
                   EdiValues{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"),
                             QStringLiteral(";")});
    isEmptyDocument(document);
    return 0;
}
