// The ERP parameter document round trip on any text: read within the document limits, every
// section's rows written back with changed values, and the text written reads back with those
// values in those rows and the rest of the document as it was.
#include "FuzzInput.h"
#include "config/ConfigDocument.h"
#include "config/EditedDocument.h"
#include "config/ErpParameters.h"

#include <QDomNodeList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::config;
    const QString what = QStringLiteral("The ERP parameter file");
    const QString text = fuzzText(data, size);
    std::optional<EditedDocument> document = EditedDocument::read(text, what, nullptr);
    if (!document)
        return 0;
    const QDomNodeList names = document->dom().elementsByTagName(interfaceNameRow);
    if (names.isEmpty())
        return 0;
    const QString key = names.item(0).toElement().text();
    const QDomElement section = findInterfaceSection(document->dom(), key);
    QList<ErpRow> rows = parameterRows(section);
    // Every other row changes; a row that names a section keeps its value, so that the section
    // is found again by its key.
    for (qsizetype i = 1; i < rows.size(); i += 2)
        if (rows[i].name != interfaceNameRow)
            rows[i].value = rows[i].value + QStringLiteral(" & <%1>").arg(i);
    writeParameterRows(*document, section, rows);
    QString failure;
    const std::optional<QString> written = document->writtenText(&failure);
    if (!written) {
        FUZZ_CHECK(!failure.isEmpty());
        return 0;
    }
    const std::optional<EditedDocument> again = EditedDocument::read(*written, what, nullptr);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->dom().toString(0) == document->dom().toString(0));
    const QList<ErpRow> reread = parameterRows(findInterfaceSection(again->dom(), key));
    FUZZ_CHECK(reread.size() == rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        FUZZ_CHECK(reread[i].value == parameterRows(section)[i].value);
    return 0;
}
